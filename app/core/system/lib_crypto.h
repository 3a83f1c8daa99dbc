#pragma once

#include "core/system/on_demand_library.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace velk {

// OpenSSL's functions the application calls. Only nearby exchanges, the secure random source and
// update signatures need them, so on Linux the library is loaded when one of them is first used
// rather than with the application (its load and relocations are a few milliseconds of every
// start). Elsewhere the table holds the linked functions.
#define VELK_LIB_CRYPTO_FUNCTIONS(X)                                                                         \
    X(BN_free)                                                                                               \
    X(BN_hex2bn)                                                                                             \
    X(BN_new)                                                                                                \
    X(BN_set_word)                                                                                           \
    X(EVP_CIPHER_CTX_ctrl)                                                                                   \
    X(EVP_CIPHER_CTX_free)                                                                                   \
    X(EVP_CIPHER_CTX_new)                                                                                    \
    X(EVP_DecryptFinal_ex)                                                                                   \
    X(EVP_DecryptInit_ex)                                                                                    \
    X(EVP_DecryptUpdate)                                                                                     \
    X(EVP_DigestVerify)                                                                                      \
    X(EVP_DigestVerifyInit_ex)                                                                               \
    X(EVP_EncryptFinal_ex)                                                                                   \
    X(EVP_EncryptInit_ex)                                                                                    \
    X(EVP_EncryptUpdate)                                                                                     \
    X(EVP_MD_CTX_free)                                                                                       \
    X(EVP_MD_CTX_new)                                                                                        \
    X(EVP_PKEY_CTX_free)                                                                                     \
    X(EVP_PKEY_CTX_new_from_name)                                                                            \
    X(EVP_PKEY_CTX_set_rsa_padding)                                                                          \
    X(EVP_PKEY_free)                                                                                         \
    X(EVP_PKEY_fromdata)                                                                                     \
    X(EVP_PKEY_fromdata_init)                                                                                \
    X(EVP_PKEY_get_bits)                                                                                     \
    X(EVP_aes_256_gcm)                                                                                       \
    X(OPENSSL_cleanse)                                                                                       \
    X(OSSL_PARAM_BLD_free)                                                                                   \
    X(OSSL_PARAM_BLD_new)                                                                                    \
    X(OSSL_PARAM_BLD_push_BN)                                                                                \
    X(OSSL_PARAM_BLD_to_param)                                                                               \
    X(OSSL_PARAM_free)                                                                                       \
    X(RAND_bytes)

struct LibCrypto {
    VELK_LIB_CRYPTO_FUNCTIONS(VELK_ON_DEMAND_MEMBER)
};

// The functions, loaded on the first call (from any thread); nullptr when the library or one of
// its functions is missing, which each caller reports as its own failure.
const LibCrypto* libCrypto();

} // namespace velk
