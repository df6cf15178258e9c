#pragma once
// Whether the current GL context offers an extension.

// False for an empty name or one with a space; otherwise true when the name
// is a whole token of the extension string (fetched once and kept).
bool isExtensionSupported(const char* name);

// The same test against a given extension string.
bool extensionListContains(const char* extensions, const char* name);
