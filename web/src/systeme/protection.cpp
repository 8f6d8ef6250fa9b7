/*
 * Encrypts and recovers bytes with AES-256-GCM through OpenSSL's EVP interface, using the user's
 * keys from cle_utilisateur. proteger_donnees protects under one key. To recover, it tries the
 * offered keys in order until one authenticates. Each key is wiped with OPENSSL_cleanse once used.
 * The output is laid out as mark, random nonce, cipher text, tag, and both directions feed the
 * mark as additional authenticated data.
 */
#include "systeme/protection.hpp"

#include "systeme/cle_utilisateur.hpp"

#include <climits>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ormelis::systeme {

namespace {

// Written in clear at the front and also authenticated, so a changed mark makes the tag check
// fail.
constexpr std::string_view marque = "ZPD1";
// Drawn fresh from RAND_bytes on every call; 12 bytes is the GCM IV length that EVP_aes_256_gcm
// takes by default.
constexpr std::size_t taille_nonce = 12;
constexpr std::size_t taille_tag = 16;

// Lets every early return free the cipher context.
struct LibereContexte {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Contexte = std::unique_ptr<EVP_CIPHER_CTX, LibereContexte>;

const unsigned char* octets_de(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* octets_de(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

// Builds the whole output in one string. For a 10-byte input the result is 4 + 12 + 10 + 16 = 42
// bytes.
std::optional<std::string> chiffrer(std::string_view clair, const Cle& cle) {
    std::string sortie(marque);
    sortie.resize(marque.size() + taille_nonce);
    // The nonce is drawn straight into the output, and this pointer is used only before the later
    // resize, which may move the buffer.
    unsigned char* nonce = octets_de(sortie) + marque.size();
    if (RAND_bytes(nonce, static_cast<int>(taille_nonce)) != 1)
        return std::nullopt;

    Contexte ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    // An update with a null output pointer feeds the mark as additional authenticated data rather
    // than as text to encrypt.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, cle.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, octets_de(marque),
                          static_cast<int>(marque.size())) != 1)
        return std::nullopt;
    const std::size_t debut = sortie.size();
    sortie.resize(debut + clair.size() + taille_tag);
    int ecrit = 0;
    if (EVP_EncryptUpdate(ctx.get(), octets_de(sortie) + debut, &ecrit, octets_de(clair),
                          static_cast<int>(clair.size())) != 1)
        return std::nullopt;
    int fin = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), octets_de(sortie) + debut + ecrit, &fin) != 1)
        return std::nullopt;
    // The length comes from what OpenSSL reported; GCM adds no padding, so it is the input length.
    const std::size_t taille = debut + static_cast<std::size_t>(ecrit + fin);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(taille_tag),
                            octets_de(sortie) + taille) != 1)
        return std::nullopt;
    // Keeps exactly the header, cipher text and tag.
    sortie.resize(taille + taille_tag);
    return sortie;
}

std::optional<std::string> dechiffrer(std::string_view protege, const Cle& cle) {
    const std::size_t entete = marque.size() + taille_nonce;
    // Anything shorter than 32 bytes, or not starting with the mark, is refused before any key is
    // tried.
    if (protege.size() < entete + taille_tag || protege.substr(0, marque.size()) != marque)
        return std::nullopt;
    const unsigned char* nonce = octets_de(protege) + marque.size();
    std::string_view chiffre = protege.substr(entete, protege.size() - entete - taille_tag);
    // Copied because the tag is handed to OpenSSL through a writable pointer.
    std::string tag(protege.substr(protege.size() - taille_tag));

    Contexte ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, cle.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, octets_de(marque),
                          static_cast<int>(marque.size())) != 1)
        return std::nullopt;
    std::string clair(chiffre.size(), '\0');
    int ecrit = 0;
    if (EVP_DecryptUpdate(ctx.get(), octets_de(clair), &ecrit, octets_de(chiffre),
                          static_cast<int>(chiffre.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(taille_tag),
                            octets_de(tag)) != 1)
        return std::nullopt;
    int fin = 0;
    // The tag is checked here: a wrong key or an altered byte fails, and nothing leaks out.
    if (EVP_DecryptFinal_ex(ctx.get(), octets_de(clair) + ecrit, &fin) != 1) {
        // Wipes the text decrypted from bytes that failed authentication before dropping it.
        OPENSSL_cleanse(clair.data(), clair.size());
        return std::nullopt;
    }
    clair.resize(static_cast<std::size_t>(ecrit) + static_cast<std::size_t>(fin));
    return clair;
}

} // namespace

// The 64-byte margin keeps the later casts of lengths to int in range.
std::optional<std::string> proteger_donnees(std::string_view octets, Sens sens) {
    // OpenSSL counts in int.
    if (octets.size() >= static_cast<std::size_t>(INT_MAX) - 64)
        return std::nullopt;
    if (sens == Sens::Proteger) {
        auto cle = cle_pour_proteger();
        if (!cle)
            return std::nullopt;
        auto sortie = chiffrer(octets, *cle);
        OPENSSL_cleanse(cle->data(), cle->size());
        return sortie;
    }
    // With no keys, or when none authenticates, the result stays empty; after the first success
    // the remaining keys are skipped.
    auto cles = cles_pour_deproteger();
    std::optional<std::string> clair;
    for (const Cle& cle : cles) {
        if (!clair)
            clair = dechiffrer(octets, cle);
    }
    // Every key is wiped, whatever the result.
    for (Cle& cle : cles)
        OPENSSL_cleanse(cle.data(), cle.size());
    return clair;
}

} // namespace ormelis::systeme
