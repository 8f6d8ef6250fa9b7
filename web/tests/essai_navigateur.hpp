#pragma once

// Running a coroutine to its end on a test's io_context, for tests that drive a Navigateur.

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <exception>
#include <optional>
#include <stdexcept>

namespace ormelis::essai {

// Runs `tache` on `contexte` until it ends and gives its value. It runs one handler at a time
// rather than run() to the end: a live Navigateur keeps the context busy for good. The work
// guard keeps run_one() waiting while an answer is on its way from another thread.
template <class T>
T executer(asio::io_context& contexte, asio::awaitable<T> tache) {
    std::optional<T> resultat;
    std::exception_ptr erreur;
    bool fini = false;
    auto garde = asio::make_work_guard(contexte);
    asio::co_spawn(contexte, std::move(tache), [&](std::exception_ptr e, T valeur) {
        erreur = e;
        if (!e)
            resultat.emplace(std::move(valeur));
        fini = true;
    });
    contexte.restart();
    while (!fini && contexte.run_one() != 0) {
    }
    if (erreur)
        std::rethrow_exception(erreur);
    if (!resultat)
        throw std::logic_error("la tâche ne s'est pas terminée");
    return std::move(*resultat);
}

} // namespace ormelis::essai
