#pragma once

#include "regle.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ormelis::maison {

// One request as the household saw it. The bearer token itself is never kept: only whether the
// request carried none, a valid one or a refused one.
struct Trace {
    std::string methode;
    std::string cible;        // path and query, as sent
    std::string autorisation; // "aucune", "valide" or "refusee"
    int statut = 0;
    std::string corps; // the request's body (PUT and POST)
};

struct Options {
    std::filesystem::path donnees;
    std::vector<std::string> jetons; // bearer tokens accepted from the start
    std::vector<Regle> regles;       // switches set from the start
    // How a slow switch waits out its delay: when empty, the clock, cut short when serving stops.
    // A test gives its own to hold an answer for exactly as long as it needs.
    std::function<void(std::chrono::milliseconds)> attente;
};

// The household stand-in: the editor interface (lists, templates, pieces, content files) and the
// household's pairing page and exchange, on 127.0.0.1 at a free port, with switches that make it
// fail the way a real household can. The switches are reached from this object or over HTTP under
// /controle/ (see README.md).
class Maison {
public:
    // Loads the data folder, binds 127.0.0.1 port 0 and starts serving on a thread of its own.
    [[nodiscard]] static std::expected<std::unique_ptr<Maison>, std::string>
    demarrer(Options options);
    ~Maison();

    Maison(const Maison&) = delete;
    Maison& operator=(const Maison&) = delete;

    int port() const;
    // "http://127.0.0.1:" and the port: both the editor origin and the household origin.
    std::string origine() const;

    void ajouter_regle(Regle regle);
    // Back to the state of the start: data reloaded, rules, journal and pairing codes cleared,
    // only the tokens of the start accepted.
    [[nodiscard]] std::expected<void, std::string> remise();
    std::vector<Trace> journal() const;
    // How many answers a slow switch holds back right now.
    std::size_t reponses_retenues() const;
    // The answers a slow switch holds back right now go at once, as if their delay were over.
    void relacher();

    // Stops serving; a slow answer in progress is cut short. Also done by the destructor.
    void arreter();

    struct Etat;

private:
    explicit Maison(std::unique_ptr<Etat> etat);
    std::unique_ptr<Etat> etat_;
};

} // namespace ormelis::maison
