#pragma once

// What the pairing tests share: a browser stand-in for $BROWSER that writes down every URL it is
// given and, when asked, fetches it the way a browser does (following the household's redirect to
// the loopback listener); and plain HTTP requests to the listener.

#include "essai_foyer.hpp"
#include "systeme/appels.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ormelis::essai {

// Every file deletion refused by the system, for as long as the object lives, as for a pass that
// cannot be deleted.
struct SuppressionRefusee {
    int (*ancien)(const char*) = systeme::appels_bruts().unlink;
    SuppressionRefusee() {
        systeme::appels_bruts().unlink = [](const char*) {
            errno = EPERM;
            return -1;
        };
    }
    ~SuppressionRefusee() { systeme::appels_bruts().unlink = ancien; }
    SuppressionRefusee(const SuppressionRefusee&) = delete;
    SuppressionRefusee& operator=(const SuppressionRefusee&) = delete;
};

class NavigateurFactice {
public:
    enum class Conduite : unsigned char {
        Noter,  // writes the URL down and does nothing else
        Suivre, // also fetches it, following redirects, and keeps the last page
    };

    explicit NavigateurFactice(const std::filesystem::path& dossier, Conduite conduite)
        : dossier_(dossier / "navigateur") {
        std::filesystem::create_directories(dossier_);
        script_ = dossier_ / "navigateur.sh";
        std::ofstream s(script_);
        s << "#!/bin/sh\n"
          << "printf '%s\\n' \"$1\" >> '" << (dossier_ / "urls").string() << "'\n";
        if (conduite == Conduite::Suivre)
            s << "exec curl -sS -L --noproxy '*' --max-time 20 -o '" << (dossier_ / "page").string()
              << "' \"$1\"\n";
        s.close();
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
        const char* avant = std::getenv("BROWSER");
        avant_ = avant ? std::optional<std::string>(avant) : std::nullopt;
        ::setenv("BROWSER", script_.c_str(), 1);
    }
    ~NavigateurFactice() {
        if (avant_)
            ::setenv("BROWSER", avant_->c_str(), 1);
        else
            ::unsetenv("BROWSER");
    }
    NavigateurFactice(const NavigateurFactice&) = delete;
    NavigateurFactice& operator=(const NavigateurFactice&) = delete;

    std::vector<std::string> urls() const {
        std::vector<std::string> lignes;
        std::ifstream f(dossier_ / "urls");
        for (std::string l; std::getline(f, l);)
            lignes.push_back(l);
        return lignes;
    }

    // The page the last fetch ended on; empty until the fetch is over.
    std::string page() const { return contenu_fichier(dossier_ / "page"); }

    // Waits for the browser to have been called `n` times.
    bool attendre_urls(std::size_t n) {
        return attendre_que([&] { return urls().size() >= n; });
    }

private:
    std::filesystem::path dossier_;
    std::filesystem::path script_;
    std::optional<std::string> avant_;
};

// The value of one query key of a URL, as written.
inline std::string parametre(const std::string& url, const std::string& cle) {
    const auto q = url.find('?');
    if (q == std::string::npos)
        return {};
    std::stringstream s(url.substr(q + 1));
    for (std::string partie; std::getline(s, partie, '&');)
        if (partie.starts_with(cle + "="))
            return partie.substr(cle.size() + 1);
    return {};
}

// A connection to 127.0.0.1 at `port`; -1 when refused.
inline int connecter(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adresse.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
        ::close(fd);
        return -1;
    }
    timeval limite{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    return fd;
}

// Everything the peer sends until it closes (or 10 s pass).
inline std::string tout_lire(int fd) {
    std::string recu;
    char tampon[4096];
    for (;;) {
        const auto n = ::recv(fd, tampon, sizeof tampon, 0);
        if (n <= 0)
            return recu;
        recu.append(tampon, static_cast<std::size_t>(n));
    }
}

// Sends `requete` on a new connection and returns the whole answer ("" when the listener closed
// without one, "refusée" when nothing listens).
inline std::string demander(int port, const std::string& requete) {
    const int fd = connecter(port);
    if (fd < 0)
        return "refusée";
    (void)::send(fd, requete.data(), requete.size(), MSG_NOSIGNAL);
    auto recu = tout_lire(fd);
    ::close(fd);
    return recu;
}

} // namespace ormelis::essai
