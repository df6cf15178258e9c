#!/bin/sh
# Installs the Debian packages listed in scripts/packages.txt that are not
# installed yet; does nothing (and needs no network) when all are present.
set -eu
here=$(dirname "$0")
# Lines "optional: NAME" name packages the build can do without (MPI): a
# failure to install them is reported, not fatal.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=""
for p in $(grep -v -e '^#' -e '^optional:' "$here/packages.txt"); do
    installed "$p" || missing="$missing $p"
done
optional=""
for p in $(sed -n 's/^optional:[[:space:]]*//p' "$here/packages.txt"); do
    installed "$p" || optional="$optional $p"
done
[ -z "$missing$optional" ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $sudo apt-get install -y -q --no-install-recommends $missing
fi
if [ -n "$optional" ]; then
    echo "Installing the optional:$optional"
    $sudo apt-get install -y -q --no-install-recommends $optional ||
        echo "Warning: the optional packages$optional were not installed; the build goes on without them."
fi
