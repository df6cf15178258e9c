/*
 * Looks for an extension name as a whole space-separated token, either in a given list or in the
 * current context's own string.
 */
#include "graphics/glExtensions.h"

#include "graphics/glHeaders.h"

#include <cstring>
#include <string>

bool extensionListContains(const char* extensions, const char* name) {
    if (extensions == nullptr || name == nullptr || *name == '\0' || std::strchr(name, ' ')) return false;
    const std::size_t length = std::strlen(name);
    // A match must be a whole token: "GL_ARB_pbuffer" is not in "GL_ARB_pbuffer_float".
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        // p[-1] is read only when p is past the start of the list.
        const bool startsToken = p == extensions || p[-1] == ' ';
        const bool endsToken = p[length] == ' ' || p[length] == '\0';
        if (startsToken && endsToken) return true;
    }
    return false;
}

bool isExtensionSupported(const char* name) {
    // Filled on the first call, so a context must be current by then; a null string becomes an
    // empty list, in which nothing matches.
    static const std::string extensions = [] {
        const GLubyte* s = glGetString(GL_EXTENSIONS);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    }();
    return extensionListContains(extensions.c_str(), name);
}
