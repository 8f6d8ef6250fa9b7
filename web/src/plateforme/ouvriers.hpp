#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Blocking exchanges with the household run on the runtime's worker threads; the task that awaits
// one is resumed on its own executor (the main thread's), so that it goes on where it started.
namespace ormelis::plateforme {

// Runs `travail` on `ouvriers` (the services' workers) and resumes the awaiting coroutine on its
// executor with the result (or the exception `travail` threw). The work in flight keeps the
// awaiting executor's context running. A task dropped meanwhile is never resumed: its executor
// discards the completion, and the work itself runs on to its end.
template <class F>
auto sur_les_ouvriers(asio::any_io_executor ouvriers, F travail)
    -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto lancer = [&ouvriers, &travail](auto gestionnaire) {
        auto retour = asio::prefer(asio::get_associated_executor(gestionnaire),
                                   asio::execution::outstanding_work.tracked);
        asio::post(ouvriers, [gestionnaire = std::move(gestionnaire), retour = std::move(retour),
                              travail = std::move(travail)]() mutable {
            std::exception_ptr erreur;
            std::optional<R> valeur;
            try {
                valeur.emplace(travail());
            } catch (...) {
                erreur = std::current_exception();
            }
            auto executeur = retour;
            asio::post(executeur,
                       [gestionnaire = std::move(gestionnaire), erreur, valeur = std::move(valeur),
                        retour = std::move(retour)]() mutable {
                           std::move(gestionnaire)(erreur, std::move(valeur));
                       });
        });
    };
    std::optional<R> resultat =
        co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                      void(std::exception_ptr, std::optional<R>)>(
            std::move(lancer), asio::use_awaitable);
    co_return std::move(*resultat);
}

} // namespace ormelis::plateforme
