// Colours the raised grid: flat lines, or lit terrain in grey, height colours or textures.

uniform float waterHeight;

#ifdef SHADING
uniform sampler2D waterTextureUnit;
uniform sampler2D sandTextureUnit;
uniform sampler2D grassTextureUnit;
uniform sampler2D rockTextureUnit;
uniform sampler2D snowTextureUnit;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 groundPosition;
varying float terrainHeight;
varying float upness;

const vec3 waterTint = vec3(0.12, 0.32, 0.62);

// How much of the fragment is water: a narrow soft band at the shore line.
float waterAmount()
{
    return 1.0 - smoothstep(waterHeight - 0.004, waterHeight + 0.002, terrainHeight);
}

// The fixed-function lighting equation of light 0, per pixel, with albedo as ambient and diffuse colour.
vec3 lit(vec3 albedo, float specularAmount)
{
    vec3 normal = normalize(eyeNormal);
    vec4 light = gl_LightSource[0].position;
    vec3 toLight = light.xyz - eyePosition * light.w;
    float distance = length(toLight);
    vec3 lightDirection = toLight / distance;
    float attenuation = 1.0;
    if (light.w != 0.0) {
        attenuation = 1.0 / (gl_LightSource[0].constantAttenuation + gl_LightSource[0].linearAttenuation * distance +
                             gl_LightSource[0].quadraticAttenuation * distance * distance);
    }
    float diffuse = max(dot(normal, lightDirection), 0.0);
    float specular = 0.0;
    if (diffuse > 0.0) {
        vec3 halfway = normalize(lightDirection + normalize(-eyePosition));
        specular = pow(max(dot(normal, halfway), 0.0), gl_FrontMaterial.shininess) * specularAmount;
    }
    vec3 colour = gl_LightModel.ambient.rgb * albedo;
    colour += attenuation * (gl_LightSource[0].ambient.rgb * albedo + gl_LightSource[0].diffuse.rgb * albedo * diffuse +
                             gl_LightSource[0].specular.rgb * gl_FrontMaterial.specular.rgb * specular);
    return colour;
}
#endif

#ifdef HEIGHTCODING
// Blue low ground, green, yellow, brown, white peaks.
vec3 heightColour(float height)
{
    vec3 colour = vec3(0.15, 0.30, 0.65);
    colour = mix(colour, vec3(0.18, 0.50, 0.20), smoothstep(0.00, 0.06, height));
    colour = mix(colour, vec3(0.80, 0.76, 0.32), smoothstep(0.30, 0.50, height));
    colour = mix(colour, vec3(0.52, 0.36, 0.22), smoothstep(0.52, 0.68, height));
    colour = mix(colour, vec3(0.97, 0.97, 1.00), smoothstep(0.72, 0.85, height));
    return colour;
}
#endif

#ifdef TERRAINTEXTURING
vec3 layer(sampler2D unit, float repeat)
{
    return texture2D(unit, groundPosition / repeat).rgb;
}

// Height picks sand, grass, rock and snow, slope adds rock; layers hidden under others are not sampled.
vec3 terrainColour(float variation)
{
    float height = terrainHeight + 0.15 * variation;
    float steep = 1.0 - upness;
    float grass = smoothstep(0.008, 0.025, terrainHeight + 0.02 * variation - waterHeight);
    float rock = max(smoothstep(0.50, 0.70, height), smoothstep(0.22, 0.40, steep));
    float snow = smoothstep(0.66, 0.76, height) * (1.0 - smoothstep(0.35, 0.55, steep));
    float sandWeight = (1.0 - grass) * (1.0 - rock) * (1.0 - snow);
    float grassWeight = grass * (1.0 - rock) * (1.0 - snow);
    float rockWeight = rock * (1.0 - snow);
    vec3 colour = vec3(0.0);
    if (sandWeight > 0.0)
        colour += sandWeight * layer(sandTextureUnit, 12.0);
    if (grassWeight > 0.0)
        colour += grassWeight * layer(grassTextureUnit, 12.0);
    if (rockWeight > 0.0)
        colour += rockWeight * layer(rockTextureUnit, 12.0);
    if (snow > 0.0)
        colour += snow * layer(snowTextureUnit, 12.0);
    return colour;
}

vec3 waterColour()
{
    float depth = clamp((waterHeight - terrainHeight) * 4.0, 0.0, 1.0);
    return layer(waterTextureUnit, 40.0) * (1.0 - 0.5 * depth);
}
#endif

void main()
{
#ifdef WIREFRAME
    gl_FragColor = vec4(0.4, 0.8, 0.4, 1.0);
#endif
#ifdef SHADING
    float water = waterAmount();
#if defined(TERRAINTEXTURING)
    // A slow variation across the ground hides the repetition of the textures.
    vec2 p = groundPosition;
    float variation = 0.25 * (sin(p.x * 0.043 + 1.7 * sin(p.y * 0.029)) + sin(p.y * 0.051 + 1.3 * sin(p.x * 0.033)));
    vec3 land = vec3(0.0);
    vec3 sea = vec3(0.0);
    if (water < 1.0)
        land = terrainColour(variation) * (0.9 + 0.4 * variation);
    if (water > 0.0)
        sea = waterColour();
    float shine = 0.1;
#elif defined(HEIGHTCODING)
    vec3 land = heightColour(terrainHeight);
    vec3 sea = mix(land, waterTint, 0.75);
    float shine = 0.3;
#else
    vec3 land = gl_Color.rgb;
    vec3 sea = mix(land, waterTint, 0.75);
    float shine = 0.35;
#endif
    // Water shines with the full specular colour of the material.
    gl_FragColor = vec4(lit(mix(land, sea, water), mix(shine, 1.0, water)), gl_Color.a);
#endif
}
