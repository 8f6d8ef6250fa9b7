#pragma once

// What the household-link tests share: the household stand-in run as its own process, a paired
// household in a private home, a bare loopback server for the answers the stand-in cannot give,
// and a way to await a task as the main thread does.

#include "essai_domicile.hpp"
#include "essai_programme.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/client_curl.hpp"
#include "plateforme/services.hpp"
#include "systeme/fichier.hpp"
#include "ui/runtime.hpp"
#include "ui/scope.hpp"
#include "vue/pont.hpp"

#include "json/reader.hpp"
#include <arpa/inet.h>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ormelis::essai {

namespace fs = std::filesystem;

// The tests' runtime: its workers carry the blocking exchanges, its blocking pool the pairing
// listener. Its main loop is never run: each test awaits its tasks on a loop of its own.
inline ui::Runtime& runtime_essai() {
    static ui::Runtime runtime(2);
    return runtime;
}

// The household link's services for one test: libcurl's client unless another factory is given,
// the tests' runtime. Each call makes new services, with a shared client of their own.
inline plateforme::Services
services_essai(plateforme::FabriqueClient fabrique = plateforme::nouveau_client_curl) {
    return plateforme::Services(std::move(fabrique), runtime_essai().worker_executor(),
                                runtime_essai());
}

// `racine` under a provider of `services`, and of the bridge when one is given, as the window
// mounts the program's root.
struct ProprietesAvecServices {
    const plateforme::Services* services = nullptr;
    ui::Node (*racine)(ui::Scope&) = nullptr;
    vue::Pont* pont = nullptr;
    bool operator==(const ProprietesAvecServices&) const = default;
};

inline ui::Node AvecServices(ui::Scope& s, const ProprietesAvecServices& p) {
    if (p.pont != nullptr)
        ui::provide_context(s, vue::ContextePont{p.pont});
    ui::provide_context(s, *p.services);
    return ui::component(p.racine);
}

// Awaits a task the way a screen does: the task runs on a main io_context on this thread, the
// blocking exchanges on the workers of the services it was given.
template <class T>
T attendre(asio::awaitable<T> tache) {
    asio::io_context principal;
    auto futur = asio::co_spawn(principal, std::move(tache), asio::use_future);
    principal.run();
    return futur.get();
}

// The stand-in, as a program of its own: its origin is read from its first line.
class MaisonLancee {
public:
    explicit MaisonLancee(std::vector<std::string> arguments = {}) {
#ifdef ORMELIS_MAISON_BINAIRE
        programme_.emplace(dossier_.chemin(), ORMELIS_MAISON_BINAIRE, std::move(arguments));
        std::string ligne;
        (void)attendre_que([&] {
            ligne = programme_->sortie();
            return ligne.find('\n') != std::string::npos || programme_->fini();
        });
        constexpr std::string_view prefixe = "maison: ";
        ligne = ligne.substr(0, ligne.find('\n'));
        if (ligne.starts_with(prefixe))
            origine_ = ligne.substr(prefixe.size());
#endif
    }
    ~MaisonLancee() {
        arreter();
    }
    MaisonLancee(const MaisonLancee&) = delete;
    MaisonLancee& operator=(const MaisonLancee&) = delete;

    void arreter() {
        if (programme_)
            (void)programme_->arreter(SIGTERM);
    }

    const std::string& origine() const {
        return origine_;
    }

    // POST /controle/regle with these form parameters ("chemin=/api/modele&statut=500").
    void regle(const std::string& parametres) const {
        auto reponse = controle("POST", "/controle/regle", parametres);
        ASSERT_EQ(reponse.statut, 200) << parametres;
    }

    // The stand-in's journal, oldest request first.
    json::Value journal() const {
        auto reponse = controle("GET", "/controle/journal", std::nullopt);
        auto valeur = json::parse(reponse.corps);
        return valeur ? *valeur : json::Value();
    }

    plateforme::ReponseHttp controle(const std::string& methode, const std::string& chemin,
                                     std::optional<std::string> corps) const {
        auto client = plateforme::ClientCurl::creer();
        plateforme::RequeteHttp r;
        r.methode = methode;
        r.url = origine_ + chemin;
        r.corps = std::move(corps);
        if (r.corps)
            r.entetes.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        auto reponse = (*client)->envoyer(r);
        return reponse ? *reponse : plateforme::ReponseHttp{};
    }

private:
    systeme::RepertoireTemporaire dossier_ =
        systeme::RepertoireTemporaire::creer("ormelis-maison-").value();
    std::optional<Programme> programme_;
    std::string origine_;
};

#ifdef ORMELIS_MAISON_BINAIRE
#define ORMELIS_EXIGER_MAISON(m)                                                                   \
    ASSERT_FALSE((m).origine().empty()) << "the household stand-in did not start"
#else
#define ORMELIS_EXIGER_MAISON(m) GTEST_SKIP() << "the household stand-in is not built"
#endif

// A paired household: a private home, the household stand-in started for one token as both
// origins, and the pass for that token stored, as a pairing leaves them. The stand-in stops
// before the home goes. The test is skipped when the stand-in is not built.
class FoyerApparie : public EssaiEnDomicileTemporaire {
protected:
    void SetUp() override {
        auto arguments = arguments_maison();
        arguments.insert(arguments.end(), {"--jeton", std::string(jeton)});
        maison_.emplace(std::move(arguments));
        ORMELIS_EXIGER_MAISON(*maison_);
        // The home gives the earlier values back at the end.
        ::setenv("ORMELIS_ORIGINE", maison_->origine().c_str(), 1);
        ::setenv("ORMELIS_MAISON", maison_->origine().c_str(), 1);
        appairer();
    }

    void TearDown() override { maison_.reset(); }

    // What the stand-in starts with besides the token (a data folder of the test's own, say).
    virtual std::vector<std::string> arguments_maison() const { return {}; }

    // Stores the pass again, as a new pairing would.
    void appairer() {
        ASSERT_TRUE(plateforme::enregistrer_laissez_passer({std::string(jeton), "Maison Rivaud"}));
    }

    MaisonLancee& maison() { return *maison_; }

    static constexpr std::string_view jeton = "jeton-essai";

private:
    std::optional<MaisonLancee> maison_;
};

// A bare HTTP server on 127.0.0.1 for the answers the stand-in cannot give (a body cut short,
// redirects, a trickle, a body without end): each request is read up to its end and answered with
// the raw bytes the handler returns; the connection is then closed, or kept for the next request
// when `garder` says so, or the answer goes on without end (SansFin: bytes until the client goes,
// or 1 GB). With a `goutte`, the answer's head goes at once and its body one byte per `goutte`.
class ServeurBrut {
public:
    using Gestionnaire = std::function<std::string(const std::string& requete)>;
    enum class Connexion : unsigned char { Fermer, Garder, SansFin };

    explicit ServeurBrut(Gestionnaire gestionnaire, Connexion garder = Connexion::Fermer,
                         std::chrono::milliseconds goutte = std::chrono::milliseconds(0))
        : gestionnaire_(std::move(gestionnaire)), garder_(garder), goutte_(goutte) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        ::listen(fd_, 8);
        socklen_t taille = sizeof adresse;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &taille);
        port_ = ntohs(adresse.sin_port);
        fil_ = std::thread([this] { servir(); });
    }
    ~ServeurBrut() {
        arret_ = true;
        ::shutdown(client_.load(), SHUT_RDWR);
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fil_.join();
    }

    std::string origine() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requetes() const {
        std::lock_guard garde(verrou_);
        return requetes_;
    }
    int connexions() const { return connexions_.load(); }

private:
    void servir() {
        while (!arret_) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            ++connexions_;
            client_ = client;
            std::string recu;
            bool ouvert = true;
            while (ouvert && !arret_) {
                std::string requete;
                ouvert = lire_une_requete(client, recu, requete);
                if (requete.empty())
                    break;
                {
                    std::lock_guard garde(verrou_);
                    requetes_.push_back(requete);
                }
                const std::string reponse = gestionnaire_(requete);
                envoyer(client, reponse);
                if (garder_ == Connexion::SansFin)
                    envoyer_sans_fin(client);
                ouvert = ouvert && garder_ == Connexion::Garder;
            }
            client_ = -1;
            ::close(client);
        }
    }

    void envoyer(int client, std::string_view reponse) const {
        const auto tout = [client](std::string_view octets) {
            while (!octets.empty()) {
                const auto n = ::send(client, octets.data(), octets.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                octets.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        };
        if (goutte_.count() == 0) {
            (void)tout(reponse);
            return;
        }
        const auto fin_tete = reponse.find("\r\n\r\n");
        const auto tete = fin_tete == std::string_view::npos ? 0 : fin_tete + 4;
        if (!tout(reponse.substr(0, tete)))
            return;
        for (std::size_t i = tete; i < reponse.size() && !arret_; ++i) {
            std::this_thread::sleep_for(goutte_);
            if (!tout(reponse.substr(i, 1)))
                return;
        }
    }

    void envoyer_sans_fin(int client) const {
        const std::string morceau(std::size_t{64} * 1024, 'x');
        for (std::size_t envoye = 0; envoye < std::size_t{1} << 30 && !arret_;) {
            const auto n = ::send(client, morceau.data(), morceau.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            envoye += static_cast<std::size_t>(n);
        }
    }

    // One request (head and Content-Length body) out of `recu`, reading more as needed; false
    // when the peer closed.
    static bool lire_une_requete(int client, std::string& recu, std::string& requete) {
        char tampon[4096];
        for (;;) {
            const auto fin_tete = recu.find("\r\n\r\n");
            if (fin_tete != std::string::npos) {
                std::size_t longueur = 0;
                const auto cl = recu.find("Content-Length: ");
                if (cl != std::string::npos && cl < fin_tete)
                    longueur = std::stoul(recu.substr(cl + 16));
                if (recu.size() >= fin_tete + 4 + longueur) {
                    requete = recu.substr(0, fin_tete + 4 + longueur);
                    recu.erase(0, requete.size());
                    return true;
                }
            }
            const auto lu = ::read(client, tampon, sizeof tampon);
            if (lu <= 0) {
                requete = recu;
                recu.clear();
                return false;
            }
            recu.append(tampon, static_cast<std::size_t>(lu));
        }
    }

    Gestionnaire gestionnaire_;
    Connexion garder_;
    std::chrono::milliseconds goutte_;
    std::atomic<int> connexions_{0};
    std::atomic<int> client_{-1};
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> arret_{false};
    mutable std::mutex verrou_;
    std::vector<std::string> requetes_;
    std::thread fil_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string lire(const fs::path& chemin) {
    auto contenu = systeme::lire_fichier_si_present(chemin);
    return contenu && *contenu ? **contenu : std::string();
}

// A port on 127.0.0.1 where nothing listens: bound, then closed.
inline int port_ferme() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    socklen_t taille = sizeof adresse;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&adresse), &taille);
    ::close(fd);
    return ntohs(adresse.sin_port);
}

} // namespace ormelis::essai
