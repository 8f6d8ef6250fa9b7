#include "systeme/cle_utilisateur.hpp"

#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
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
// Asking the bus whether the service exists takes this long at most, all told.
constexpr std::chrono::milliseconds attente_bus{1000};

const SecretSchema* schema_cle() {
    static const SecretSchema schema = {
        "org.zorvane.Ormelis.CleUtilisateur",
        SECRET_SCHEMA_NONE,
        {{"usage", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}
constexpr const char* usage_cle = "protection";

// The key as the Secret Service keeps it: 64 lower-case hex digits.
std::optional<Cle> cle_depuis_hexa(std::string_view texte) {
    auto octets = depuis_hexa(texte);
    if (!octets || octets->size() != Cle{}.size())
        return std::nullopt;
    Cle cle{};
    std::ranges::copy(*octets, cle.begin());
    OPENSSL_cleanse(octets->data(), octets->size());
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

// Asks the session bus whether the Secret Service is there, within a deadline for the whole
// exchange: a bus that accepts the connection and then says nothing (a daemon hung, a socket
// left behind) must not hold the program for the 25 seconds of D-Bus's own time-out. Everything
// runs on a main context of this thread's own, so nothing else of the program's is woken.
class Sonde {
public:
    explicit Sonde(std::chrono::milliseconds delai)
        : contexte_(g_main_context_new()), annulation_(g_cancellable_new()),
          limite_(std::chrono::steady_clock::now() + delai) {
        g_main_context_push_thread_default(contexte_);
    }
    ~Sonde() {
        g_cancellable_cancel(annulation_);
        // A cancelled operation still calls back: let it, so that nothing points here afterwards.
        while (en_cours_)
            g_main_context_iteration(contexte_, TRUE);
        if (bus_ != nullptr) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
        g_object_unref(annulation_);
        g_main_context_pop_thread_default(contexte_);
        g_main_context_unref(contexte_);
    }
    Sonde(const Sonde&) = delete;
    Sonde& operator=(const Sonde&) = delete;

    bool connecter(const char* adresse) {
        en_cours_ = true;
        g_dbus_connection_new_for_address(
            adresse,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, annulation_, &Sonde::connecte, this);
        return attendre() && bus_ != nullptr;
    }

    // The bus driver's answer to `methode` ("NameHasOwner" or "ListActivatableNames") names the
    // Secret Service.
    bool repond_oui(const char* methode) {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite_ - std::chrono::steady_clock::now());
        if (reste.count() <= 0)
            return false;
        const bool par_nom = std::string_view(methode) == "NameHasOwner";
        en_cours_ = true;
        g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", methode,
                               par_nom ? g_variant_new("(s)", nom_service) : nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(reste.count()),
                               annulation_, &Sonde::repondu, this);
        if (!attendre() || reponse_ == nullptr)
            return false;
        bool oui = false;
        if (g_variant_is_of_type(reponse_, G_VARIANT_TYPE("(b)"))) {
            gboolean b = FALSE;
            g_variant_get(reponse_, "(b)", &b);
            oui = b != FALSE;
        } else if (g_variant_is_of_type(reponse_, G_VARIANT_TYPE("(as)"))) {
            GVariantIter* noms = nullptr;
            g_variant_get(reponse_, "(as)", &noms);
            const gchar* nom = nullptr;
            while (g_variant_iter_loop(noms, "&s", &nom))
                oui = oui || std::strcmp(nom, nom_service) == 0;
            g_variant_iter_free(noms);
        }
        g_variant_unref(reponse_);
        reponse_ = nullptr;
        return oui;
    }

private:
    static void connecte(GObject*, GAsyncResult* resultat, gpointer donnees) {
        auto* sonde = static_cast<Sonde*>(donnees);
        sonde->bus_ = g_dbus_connection_new_for_address_finish(resultat, nullptr);
        sonde->en_cours_ = false;
    }
    static void repondu(GObject* source, GAsyncResult* resultat, gpointer donnees) {
        auto* sonde = static_cast<Sonde*>(donnees);
        sonde->reponse_ =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), resultat, nullptr);
        sonde->en_cours_ = false;
    }

    // Runs the context until the operation in flight calls back or the deadline passes (then
    // the operation is cancelled).
    bool attendre() {
        while (en_cours_) {
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
                limite_ - std::chrono::steady_clock::now());
            if (reste.count() <= 0) {
                g_cancellable_cancel(annulation_);
                return false;
            }
            GSource* reveil = g_timeout_source_new(static_cast<guint>(reste.count()));
            g_source_set_callback(
                reveil, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(reveil, contexte_);
            g_main_context_iteration(contexte_, TRUE);
            g_source_destroy(reveil);
            g_source_unref(reveil);
        }
        return true;
    }

    GMainContext* contexte_;
    GCancellable* annulation_;
    std::chrono::steady_clock::time_point limite_;
    bool en_cours_ = false;
    GDBusConnection* bus_ = nullptr;
    GVariant* reponse_ = nullptr;
};

std::optional<Cle> cle_du_service() {
    Erreur erreur;
    gchar* texte =
        secret_password_lookup_sync(schema_cle(), nullptr, &erreur.e, "usage", usage_cle, nullptr);
    if (texte == nullptr)
        return std::nullopt;
    auto cle = cle_depuis_hexa(texte);
    secret_password_free(texte);
    return cle;
}

std::optional<Cle> creer_cle_du_service() {
    auto cle = cle_aleatoire();
    if (!cle)
        return std::nullopt;
    std::string hexa = en_hexa(*cle, Casse::Minuscules);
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
    auto contenu = lire_fichier_si_present(chemin);
    if (!contenu || !*contenu)
        return std::nullopt;
    std::string& octets = **contenu;
    std::optional<Cle> cle;
    if (octets.size() == Cle{}.size()) {
        cle.emplace();
        std::memcpy(cle->data(), octets.data(), cle->size());
    }
    OPENSSL_cleanse(octets.data(), octets.size());
    return cle;
}

// Two programs starting together must agree on one key: the new key is written to a temporary
// file, then linked to its name, which fails when another one got there first; then the winner's
// key is read.
std::optional<Cle> creer_cle_fichier(const fs::path& chemin) {
    if (!creer_dossiers_manquants(chemin.parent_path(), 0700))
        return std::nullopt;
    auto cle = cle_aleatoire();
    if (!cle)
        return std::nullopt;
    fs::path provisoire = chemin;
    provisoire += ".nouvelle";
    provisoire += std::to_string(::getpid());
    ::unlink(provisoire.c_str());
    auto ecrit = remplacer_fichier(
        provisoire, std::string_view(reinterpret_cast<const char*>(cle->data()), cle->size()),
        0600);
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
    Sonde sonde(attente_bus);
    return sonde.connecter(adresse) &&
           (sonde.repond_oui("NameHasOwner") || sonde.repond_oui("ListActivatableNames"));
}

std::optional<fs::path> fichier_cle() {
    fs::path config;
    // The base-directory convention ignores a relative value as invalid.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        auto profil = dossier_profil();
        if (!profil)
            return std::nullopt;
        config = *profil / ".config";
    }
    return config / "Zorvane" / "Ormelis" / "cle-utilisateur";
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
