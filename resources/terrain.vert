// Raises the flat grid by the height map. The prefix chooses the render mode: WIREFRAME, or
// SHADING with optionally HEIGHTCODING or TERRAINTEXTURING.

uniform sampler2D heightTextureUnit;
uniform float heightTextureSize;
uniform float waterHeight;
uniform float heightScale;

#ifdef SHADING
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 groundPosition;
varying float terrainHeight;
varying float upness;
#endif

// The grid spans -256..256 in x and z with one vertex per height texel; the last row and column of
// vertices reuse the edge texels. Column from x, row from z; row 0 is the picture's top row.
vec2 heightTexel(vec2 groundXZ)
{
    return clamp(floor((groundXZ + 256.0) * heightTextureSize / 512.0 + 0.5), 0.0, heightTextureSize - 1.0);
}

float heightAt(vec2 texel)
{
    vec2 inside = clamp(texel, 0.0, heightTextureSize - 1.0);
    // The first upload has no mipmaps, so level 0 is read explicitly.
    return texture2DLod(heightTextureUnit, (inside + 0.5) / heightTextureSize, 0.0).r;
}

#ifdef SHADING
// Central differences over the neighbouring texels, in world units.
vec3 terrainNormal(vec2 texel)
{
    float cell = 512.0 / heightTextureSize;
    float left = heightAt(texel - vec2(1.0, 0.0));
    float right = heightAt(texel + vec2(1.0, 0.0));
    float above = heightAt(texel - vec2(0.0, 1.0));
    float below = heightAt(texel + vec2(0.0, 1.0));
    return normalize(vec3((left - right) * heightScale, 2.0 * cell, (above - below) * heightScale));
}
#endif

void main()
{
    vec2 texel = heightTexel(gl_Vertex.xz);
    float height = heightAt(texel);
    bool underWater = height < waterHeight;
    // Below the water level the surface is the flat water plane.
    vec4 position = vec4(gl_Vertex.x, gl_Vertex.y + max(height, waterHeight) * heightScale, gl_Vertex.z, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * position;
#ifdef SHADING
    vec3 normal = underWater ? vec3(0.0, 1.0, 0.0) : terrainNormal(texel);
    eyePosition = (gl_ModelViewMatrix * position).xyz;
    eyeNormal = gl_NormalMatrix * normal;
    groundPosition = gl_Vertex.xz;
    terrainHeight = height;
    upness = normal.y;
    gl_FrontColor = gl_Color;
#endif
}
