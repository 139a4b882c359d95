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
// Two scales of one texture hide the repetition of either.
vec3 ground(sampler2D unit, float coarse)
{
    return mix(texture2D(unit, groundPosition / 12.0).rgb, texture2D(unit, groundPosition / 67.0).rgb, coarse);
}

vec3 terrainColour()
{
    // Slow variation that wobbles the borders between the layers.
    float wobble = texture2D(rockTextureUnit, groundPosition / 157.0).r - 0.4;
    float height = terrainHeight + 0.15 * wobble;
    float steep = 1.0 - upness;
    vec3 colour = ground(sandTextureUnit, 0.4);
    float beach = terrainHeight + 0.03 * wobble - waterHeight;
    colour = mix(colour, ground(grassTextureUnit, 0.4), smoothstep(0.015, 0.04, beach));
    float rock = max(smoothstep(0.50, 0.70, height), smoothstep(0.22, 0.40, steep));
    colour = mix(colour, ground(rockTextureUnit, 0.4), rock);
    float snow = smoothstep(0.66, 0.76, height) * (1.0 - smoothstep(0.35, 0.55, steep));
    colour = mix(colour, ground(snowTextureUnit, 0.4), snow);
    return colour;
}

vec3 waterColour()
{
    float depth = clamp((waterHeight - terrainHeight) * 4.0, 0.0, 1.0);
    return ground(waterTextureUnit, 0.15) * (1.0 - 0.5 * depth);
}
#endif

void main()
{
#ifdef WIREFRAME
    gl_FragColor = vec4(0.55, 0.95, 0.55, 1.0);
#endif
#ifdef SHADING
    float water = waterAmount();
#if defined(TERRAINTEXTURING)
    vec3 land = lit(terrainColour(), 0.1);
    vec3 sea = lit(waterColour(), 1.0);
#elif defined(HEIGHTCODING)
    vec3 land = lit(heightColour(terrainHeight), 0.3);
    vec3 sea = lit(mix(heightColour(terrainHeight), waterTint, 0.75), 1.0);
#else
    vec3 land = lit(gl_Color.rgb, 0.35);
    vec3 sea = lit(mix(gl_Color.rgb, waterTint, 0.75), 1.0);
#endif
    gl_FragColor = vec4(mix(land, sea, water), gl_Color.a);
#endif
}
