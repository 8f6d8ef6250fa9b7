#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Between the pairing listener, on its thread of the blocking pool, and the pairing task: the
// codes that callbacks bring, handed on one by one as they come, and what became of each. A code
// is worth nothing until the household exchanges it: anyone on this machine can read the
// listener's port and state in the process list and bring a code of their own, so the listener
// answers a callback only once its code has been exchanged, and waits on when it was refused.
namespace ormelis::plateforme {

enum class Verdict : unsigned char {
    Accepte, // exchanged: "Appareil autorisé", and the listener's wait is over
    Refuse,  // refused: "Rien à voir ici", and the listener waits for the next one
};

// Thread-safe.
class GuichetAppairage {
public:
    struct Code {
        std::uint64_t numero = 0;
        std::string code;
    };

    // The listener's side: a well-formed code with the right state; its number, for verdict().
    [[nodiscard]] std::uint64_t deposer(std::string code);
    // The verdict on a code, once it has come; taken once.
    [[nodiscard]] std::optional<Verdict> verdict(std::uint64_t numero);
    // The listener has ended: with its failure sentence, or with nothing once a code was
    // accepted.
    void clore(std::optional<std::string> echec);

    // The task's side. Blocking: the next code to exchange, or the listener's failure once it has
    // ended (codes it left behind are not exchanged: nobody would hear the answer).
    [[nodiscard]] std::expected<Code, std::string> prochain();
    void juger(std::uint64_t numero, Verdict verdict);
    // Nobody exchanges codes any more (the task is gone with its screen): every code, waiting or
    // still to come, is answered as accepted, as a browser coming back to an abandoned attempt
    // always was, and is never exchanged. prochain() gives nothing more.
    void abandonner();

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::uint64_t dernier_ = 0;
    std::deque<Code> codes_;
    std::map<std::uint64_t, Verdict> verdicts_;
    bool clos_ = false;
    std::optional<std::string> echec_;
    bool abandonne_ = false;
};

} // namespace ormelis::plateforme
