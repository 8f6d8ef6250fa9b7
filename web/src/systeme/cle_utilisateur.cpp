#include "systeme/cle_utilisateur.hpp"

#include "systeme/dossier_donnees.hpp"
#include "systeme/fichier_prive.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace ormelis::systeme {

namespace fs = std::filesystem;

namespace {

constexpr const char* nom_service = "org.freedesktop.secrets";
// The D-Bus calls that only ask whether the service exists wait this long at most.
constexpr int attente_bus_ms = 1000;

const SecretSchema* schema_cle() {
    static const SecretSchema schema = {
        "org.zorvane.Ormelis.CleUtilisateur",
        SECRET_SCHEMA_NONE,
        {{"usage", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}
constexpr const char* usage_cle = "protection";

std::string en_hexa(const Cle& cle) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char o : cle) {
        s += hex[o >> 4];
        s += hex[o & 0xf];
    }
    return s;
}

std::optional<Cle> depuis_hexa(std::string_view texte) {
    if (texte.size() != 64)
        return std::nullopt;
    auto chiffre = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    Cle cle{};
    for (std::size_t i = 0; i < cle.size(); ++i) {
        const int haut = chiffre(texte[2 * i]);
        const int bas = chiffre(texte[2 * i + 1]);
        if (haut < 0 || bas < 0)
            return std::nullopt;
        cle[i] = static_cast<unsigned char>(haut * 16 + bas);
    }
    return cle;
}

std::optional<Cle> cle_aleatoire() {
    Cle cle{};
    if (RAND_bytes(cle.data(), static_cast<int>(cle.size())) != 1)
        return std::nullopt;
    return cle;
}

// ---- The Secret Service ----

struct Erreur {
    GError* e = nullptr;
    ~Erreur() {
        if (e != nullptr)
            g_error_free(e);
    }
};

bool bus_repond_oui(GDBusConnection* bus, const char* methode) {
    Erreur erreur;
    GVariant* reponse = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", methode,
        std::string_view(methode) == "NameHasOwner" ? g_variant_new("(s)", nom_service) : nullptr,
        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, attente_bus_ms, nullptr, &erreur.e);
    if (reponse == nullptr)
        return false;
    bool oui = false;
    if (g_variant_is_of_type(reponse, G_VARIANT_TYPE("(b)"))) {
        gboolean b = FALSE;
        g_variant_get(reponse, "(b)", &b);
        oui = b != FALSE;
    } else if (g_variant_is_of_type(reponse, G_VARIANT_TYPE("(as)"))) {
        GVariantIter* noms = nullptr;
        g_variant_get(reponse, "(as)", &noms);
        const gchar* nom = nullptr;
        while (g_variant_iter_loop(noms, "&s", &nom))
            if (std::strcmp(nom, nom_service) == 0)
                oui = true;
        g_variant_iter_free(noms);
    }
    g_variant_unref(reponse);
    return oui;
}

std::optional<Cle> cle_du_service() {
    Erreur erreur;
    gchar* texte = secret_password_lookup_sync(schema_cle(), nullptr, &erreur.e, "usage",
                                               usage_cle, nullptr);
    if (texte == nullptr)
        return std::nullopt;
    auto cle = depuis_hexa(texte);
    secret_password_free(texte);
    return cle;
}

std::optional<Cle> creer_cle_du_service() {
    auto cle = cle_aleatoire();
    if (!cle)
        return std::nullopt;
    std::string hexa = en_hexa(*cle);
    Erreur erreur;
    const gboolean range = secret_password_store_sync(
        schema_cle(), SECRET_COLLECTION_DEFAULT, "Ormelis — clé de protection", hexa.c_str(),
        nullptr, &erreur.e, "usage", usage_cle, nullptr);
    OPENSSL_cleanse(hexa.data(), hexa.size());
    if (!range)
        return std::nullopt;
    return cle;
}

// ---- The key file ----

std::optional<Cle> lire_cle_fichier(const fs::path& chemin) {
    auto contenu = lire_fichier(chemin);
    if (!contenu || contenu->size() != Cle{}.size())
        return std::nullopt;
    Cle cle{};
    std::memcpy(cle.data(), contenu->data(), cle.size());
    OPENSSL_cleanse(contenu->data(), contenu->size());
    return cle;
}

// Two programs starting together must agree on one key: the new key is written to a temporary
// file, then linked to its name, which fails when another one got there first; then the winner's
// key is read.
std::optional<Cle> creer_cle_fichier(const fs::path& chemin) {
    if (!creer_dossier_prive(chemin.parent_path()))
        return std::nullopt;
    auto cle = cle_aleatoire();
    if (!cle)
        return std::nullopt;
    fs::path provisoire = chemin;
    provisoire += ".nouvelle";
    provisoire += std::to_string(::getpid());
    ::unlink(provisoire.c_str());
    auto ecrit = remplacer_fichier_prive(
        provisoire,
        std::string_view(reinterpret_cast<const char*>(cle->data()), cle->size()), 0600);
    if (!ecrit)
        return std::nullopt;
    const bool lie = ::link(provisoire.c_str(), chemin.c_str()) == 0;
    const int code = errno;
    ::unlink(provisoire.c_str());
    if (!lie && code != EEXIST)
        return std::nullopt;
    if (lie)
        return cle;
    return lire_cle_fichier(chemin);
}

} // namespace

bool service_secrets_disponible() {
    // Without an address GLib would try to start a bus of its own (X11 autolaunch): that is slow
    // and never finds a keyring anyway.
    const char* adresse = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (adresse == nullptr || adresse[0] == '\0')
        return false;
    Erreur erreur;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &erreur.e);
    if (bus == nullptr)
        return false;
    const bool oui =
        bus_repond_oui(bus, "NameHasOwner") || bus_repond_oui(bus, "ListActivatableNames");
    g_object_unref(bus);
    return oui;
}

std::optional<fs::path> fichier_cle() {
    auto config = racine_configuration();
    if (!config)
        return std::nullopt;
    return *config / "Zorvane" / "Ormelis" / "cle-utilisateur";
}

std::optional<Cle> cle_pour_proteger() {
    if (service_secrets_disponible()) {
        if (auto cle = cle_du_service())
            return cle;
        if (auto cle = creer_cle_du_service())
            return cle;
    }
    auto chemin = fichier_cle();
    if (!chemin)
        return std::nullopt;
    if (auto cle = lire_cle_fichier(*chemin))
        return cle;
    return creer_cle_fichier(*chemin);
}

std::vector<Cle> cles_pour_deproteger() {
    std::vector<Cle> cles;
    if (service_secrets_disponible())
        if (auto cle = cle_du_service())
            cles.push_back(*cle);
    if (auto chemin = fichier_cle())
        if (auto cle = lire_cle_fichier(*chemin))
            cles.push_back(*cle);
    return cles;
}

} // namespace ormelis::systeme
