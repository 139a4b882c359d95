// Raises the flat grid by the height map. The prefix chooses the render mode: WIREFRAME, or
// SHADING with optionally HEIGHTCODING or TERRAINTEXTURING; LEVEL_OF_DETAIL draws one patch of the
// level-of-detail quadtree (src/app/TerrainLod.h) instead of the whole grid.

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

#ifdef LEVEL_OF_DETAIL
// The patch: its corner of least x and z, the ground distance between its vertices, and the eye
// distances at which its odd vertices start to morph onto the next coarser level at its corners
// (x0z0, x1z0, x0z1, x1z1; interpolated between them), with the side that sets where they end.
uniform vec2 patchOrigin;
uniform float patchSpacing;
uniform vec4 morphStarts;
uniform float morphSide;
uniform float morphGrowth;
uniform float patchCells;
uniform vec3 cameraPosition;

// The terrain at one vertex of the patch grid.
struct Sample {
    vec2 ground;
    float height;  // the height map's value
    float surface; // the raised y, the water plane where the ground is below it
#ifdef SHADING
    vec3 normal;
#endif
};

Sample sampleAt(vec2 vertex)
{
    Sample s;
    s.ground = patchOrigin + vertex * patchSpacing;
    vec2 coordinate = heightCoordinate(s.ground);
    s.height = heightAt(coordinate);
    s.surface = max(s.height, waterHeight) * heightScale;
#ifdef SHADING
    s.normal = s.height < waterHeight ? vec3(0.0, 1.0, 0.0) : terrainNormal(coordinate);
#endif
    return s;
}

// A vertex of the patch grid (gl_Vertex.xy, whole numbers). An odd vertex lies on an edge or the
// diagonal of the next coarser level's cell; with the morph factor from 0 to 1 it moves from its own
// height to that edge's, and at 1 it becomes the edge's end vertex, exactly as the coarser patch has
// it. The factor depends only on the vertex's ground position and level, so neighbouring patches agree.
Sample morphedSample()
{
    vec2 vertex = gl_Vertex.xy;
    Sample s = sampleAt(vertex);
    vec2 along = vertex / patchCells;
    float start = mix(mix(morphStarts.x, morphStarts.y, along.x), mix(morphStarts.z, morphStarts.w, along.x),
                      along.y);
    float end = max(start * morphGrowth, start + morphSide);
    float morph =
        clamp((distance(cameraPosition, vec3(s.ground.x, s.surface, s.ground.y)) - start) / (end - start), 0.0, 1.0);
    vec2 odd = mod(vertex, 2.0);
    // Half the coarse edge through the vertex; the cells' diagonals run from (x, z + 1) to (x + 1, z).
    vec2 halfEdge = vec2(odd.x, odd.y * (1.0 - 2.0 * odd.x));
    if (morph >= 1.0)
        return sampleAt(vertex - halfEdge);
    if (morph > 0.0 && odd != vec2(0.0)) {
        Sample a = sampleAt(vertex - halfEdge);
        Sample b = sampleAt(vertex + halfEdge);
        s.height = mix(s.height, 0.5 * (a.height + b.height), morph);
        s.surface = mix(s.surface, 0.5 * (a.surface + b.surface), morph);
#ifdef SHADING
        s.normal = mix(s.normal, 0.5 * (a.normal + b.normal), morph);
#endif
    }
    return s;
}

void main()
{
    Sample s = morphedSample();
    vec4 position = vec4(s.ground.x, s.surface, s.ground.y, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * position;
#ifdef SHADING
    eyePosition = (gl_ModelViewMatrix * position).xyz;
    eyeNormal = gl_NormalMatrix * s.normal;
    groundPosition = s.ground;
    terrainHeight = s.height;
    upness = normalize(s.normal).y;
    gl_FrontColor = gl_Color;
#endif
}
#else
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
#endif
