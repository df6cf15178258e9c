/*
 * Loads the image named by each material, keeps its bytes in the material and uploads them to a
 * new GL texture. Materials without a texture name are skipped, while an unreadable image ends the
 * process. A GL context must be current, and the materials must already be read, since another
 * library reading would discard the texture ids. Drawing later uses the kept bytes to tell which
 * materials are textured.
 */
#include "graphics/glmTextures.h"

#include "graphics/ppmReader.h"

#include <cstdio>
#include <cstdlib>

namespace {
// An unknown mode prints its warning once per textured material and is then treated as 0.
GLint textureEnvironmentMode(int lightingMode) {
    if (lightingMode == 1) return GL_MODULATE;
    if (lightingMode != 0) std::printf("  Warning: unknown texture lighting interaction mode specified.\n");
    return GL_REPLACE;
}

void uploadTexture(GLMmaterial& material, int width, int height, int lightingMode) {
    glGenTextures(1, &material.textureId);
    glBindTexture(GL_TEXTURE_2D, material.textureId);
    // Wrapping, filters and image belong to the texture bound above, so the bind has to come
    // first. GL_REPEAT tiles the image when coordinates leave 0 to 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureEnvironmentMode(lightingMode));
    // Rows of RGB bytes are not padded to four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // An image 3 pixels wide has rows of 9 bytes; with GL's default alignment of 4 it would step
    // 12 bytes per row and skew the picture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, material.textureData.data());
    std::printf("  Generating mipmaps...\n");
    if (gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, material.textureData.data()) != 0)
        std::printf("  Warning: could not create mipmaps for the textures.\n");
    glEnable(GL_TEXTURE_2D);
}
}  // namespace

void glmSetUpTextures(RenderModel& model, int lightingMode) {
    // This only warns: the textures are still loaded, and glmDraw clears the texture bit for such
    // a model.
    if (model.texcoords.empty())
        std::printf("glmSetUpTextures() warning: texture setup requested with no texture coordinates defined.\n");
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        GLMmaterial& material = model.materials[i];
        std::printf("Initializing material %d: %s\n", static_cast<int>(i), material.name.c_str());
        if (material.textureName.empty()) {
            std::printf("  No texture file defined for this material.\n");
            continue;
        }
        const std::string path = model.directory + "/" + material.textureName;
        std::printf("  Loading texture from %s...\n  ", path.c_str());
        std::fflush(stdout);
        int width = 0, height = 0;
        material.textureData = readPPM(path, width, height);
        if (material.textureData.empty()) {
            std::printf("  Error: failed to read texture data.\n");
            std::fflush(stdout);
            std::exit(1);
        }
        std::printf("  Texture bitmap size is %d x %d\n", width, height);
        uploadTexture(material, width, height, lightingMode);
        std::printf("Texture loaded.\n");
    }
}
