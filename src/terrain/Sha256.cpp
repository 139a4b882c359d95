/*
 * Hashes the bytes with OpenSSL's one-call digest and spells the result in hexadecimal, throwing
 * if OpenSSL reports failure.
 */
#include "terrain/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

std::string Sha256Hex(const uint8_t* data, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digestLength);
    // High half first: the byte 0xA3 becomes "a3".
    for (unsigned int i = 0; i < digestLength; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}
