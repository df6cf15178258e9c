#include "graphics/gpuShaderSources.h"

// One pixel per vertex: the quad's corners in [0, 1]^2 cover the vertex
// texture as glOrtho(0, 1, 0, 1, 0, 1) would.
const char* const kPass1VertexSource = R"(
void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = vec4(2.0 * gl_Vertex.xy - 1.0, 0.0, 1.0);
}
)";

// u of vertex k = sum over the modes of q[m] times U's texel of mode m.
// Quotients of whole numbers are floored with half a unit to spare, so a
// division rounded just below a whole number never lands a row too low.
const char* const kUUqFragmentSource = R"(
uniform sampler2D Utex;
uniform float q[R > 0 ? R : 1];
uniform float size;
uniform float SIZE;
uniform float texUDelta;
uniform float SIZEdivR;
void main() {
    float j = floor(gl_TexCoord[0].x * size);
    float i = floor(gl_TexCoord[0].y * size);
    float k = i * size + j;
    float I = floor((k + 0.5) / SIZEdivR);
    float J = (k - I * SIZEdivR) * float(R);
    vec2 first = vec2((0.5 + J) * texUDelta, (0.5 + I) * texUDelta);
    vec4 sum = vec4(0.0, 0.0, 0.0, 1.0);
    for (int m = 0; m < R; ++m)
        sum += q[m] * texture2D(Utex, first + vec2(float(m) * texUDelta, 0.0));
    gl_FragColor = sum;
}
)";

// The shared head of the pass-2 vertex programs: the vertex texture on unit
// 0 holds each vertex's displacement. The modelview-projection matrix and the
// inverse transpose of the modelview matrix are GL's tracked ones.
#define HS_DISPLACED_POSITION                                            \
    "uniform sampler2D vertexTexture;\n"                                 \
    "vec4 displacedPosition() {\n"                                       \
    "    vec3 u = texture2DLod(vertexTexture, gl_MultiTexCoord0.xy, 0.0).rgb;\n" \
    "    return vec4(gl_Vertex.xyz + u, 1.0);\n"                         \
    "}\n"

const char* const kVertexShaderPass2Source = HS_DISPLACED_POSITION R"(
uniform vec4 Ka;
uniform vec4 Kd;
uniform vec4 Ks;
uniform float shininess;
uniform vec4 LightPos1;
uniform vec4 LightPos2;
uniform vec4 LightPos3;
uniform vec4 LightPos4;
uniform float Light1Intensity;
uniform float Light2Intensity;
uniform float Light3Intensity;
uniform float Light4Intensity;
uniform float AmbientIntensity;
// Each normal slot's change N q; the slot's place is texture coordinate 2.
uniform sampler2D normalTexture;

// The lighting coefficients (1, diffuse, specular, 1).
vec4 lit(float diffuse, float specular, float m) {
    float s = 0.0;
    if (diffuse >= 0.0 && specular >= 0.0)
        s = specular > 0.0 ? pow(specular, m) : (m == 0.0 ? 1.0 : 0.0);
    return vec4(1.0, max(diffuse, 0.0), s, 1.0);
}

void main() {
    vec4 p = displacedPosition();
    gl_Position = gl_ModelViewProjectionMatrix * p;
    vec3 normal = gl_Normal + texture2DLod(normalTexture, gl_MultiTexCoord2.xy, 0.0).rgb;
    vec3 n = normalize((gl_ModelViewMatrixInverseTranspose * vec4(normal, 0.0)).xyz);
    vec4 positions[4];
    positions[0] = LightPos1;
    positions[1] = LightPos2;
    positions[2] = LightPos3;
    positions[3] = LightPos4;
    float intensities[4];
    intensities[0] = Light1Intensity;
    intensities[1] = Light2Intensity;
    intensities[2] = Light3Intensity;
    intensities[3] = Light4Intensity;
    vec4 lighting = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        vec3 l = normalize((gl_ModelViewMatrixInverseTranspose * vec4(positions[i].xyz - p.xyz, 1.0)).xyz);
        vec3 reflected = normalize(2.0 * dot(l, n) * n - l);
        lighting += intensities[i] * lit(dot(n, l), dot(n, reflected), shininess);
    }
    lighting.x += AmbientIntensity;
    gl_FrontColor = vec4((lighting.x * Ka + lighting.y * Kd + lighting.z * Ks).rgb, 1.0);
    gl_TexCoord[1] = gl_MultiTexCoord1;
}
)";

const char* const kVertexShaderPointsPass2Source = HS_DISPLACED_POSITION R"(
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * displacedPosition();
    gl_FrontColor = gl_Color;
}
)";

const char* const kVertexShaderEdgesPass2Source = kVertexShaderPointsPass2Source;

const char* const kFragmentShaderPass2Source = R"(
uniform sampler2D texPass2;
void main() {
    gl_FragColor = gl_Color * texture2D(texPass2, gl_TexCoord[1].xy);
}
)";

const char* const kColourFragmentSource = R"(
void main() {
    gl_FragColor = gl_Color;
}
)";
