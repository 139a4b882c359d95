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

// The one mapping from ground to height texture: the grid's extent -256..256 in x and z onto the
// texture's 0..1, so inner vertices fall between texel centres and the texture's filter shows. The
// corner at -x, -z reads the picture's top-left sample. Column from x, row from z.
vec2 heightCoordinate(vec2 groundXZ)
{
    return (groundXZ + 256.0) / 512.0;
}

float heightAt(vec2 coordinate)
{
    // The first upload has no mipmaps, so level 0 is read explicitly.
    return texture2DLod(heightTextureUnit, coordinate, 0.0).r;
}

#ifdef SHADING
// Central differences one texel either side, in world units.
vec3 terrainNormal(vec2 coordinate)
{
    float cell = 512.0 / heightTextureSize;
    float texel = 1.0 / heightTextureSize;
    float left = heightAt(coordinate - vec2(texel, 0.0));
    float right = heightAt(coordinate + vec2(texel, 0.0));
    float above = heightAt(coordinate - vec2(0.0, texel));
    float below = heightAt(coordinate + vec2(0.0, texel));
    return normalize(vec3((left - right) * heightScale, 2.0 * cell, (above - below) * heightScale));
}
#endif

void main()
{
    vec2 coordinate = heightCoordinate(gl_Vertex.xz);
    float height = heightAt(coordinate);
    bool underWater = height < waterHeight;
    // Below the water level the surface is the flat water plane.
    vec4 position = vec4(gl_Vertex.x, gl_Vertex.y + max(height, waterHeight) * heightScale, gl_Vertex.z, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * position;
#ifdef SHADING
    vec3 normal = underWater ? vec3(0.0, 1.0, 0.0) : terrainNormal(coordinate);
    eyePosition = (gl_ModelViewMatrix * position).xyz;
    eyeNormal = gl_NormalMatrix * normal;
    groundPosition = gl_Vertex.xz;
    terrainHeight = height;
    upness = normal.y;
    gl_FrontColor = gl_Color;
#endif
}
