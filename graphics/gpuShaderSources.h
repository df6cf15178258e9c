#pragma once
// The GPU renderer's GLSL sources, embedded in the program. The pass-1
// program "uUq" is compiled with the macro R set to the number of modes.

extern const char* const kPass1VertexSource;
extern const char* const kUUqFragmentSource;
extern const char* const kVertexShaderPass2Source;
extern const char* const kVertexShaderPointsPass2Source;
extern const char* const kVertexShaderEdgesPass2Source;
extern const char* const kFragmentShaderPass2Source;
// Pass 2 without a material texture: the lit colour as it is.
extern const char* const kColourFragmentSource;
