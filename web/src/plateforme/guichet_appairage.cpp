/*
 * Hands pairing codes from the listener's thread to the pairing task and carries each code's
 * verdict back, with every member behind one mutex. deposer numbers and queues a code and wakes
 * prochain, which blocks until a code arrives, clore ends the listener or abandonner is called.
 * juger files a verdict that verdict() hands over once. After abandonner, queued codes are
 * dropped, and a number with no filed verdict reads as accepted.
 */
#include "plateforme/guichet_appairage.hpp"

namespace ormelis::plateforme {

std::uint64_t GuichetAppairage::deposer(std::string code) {
    std::lock_guard verrou(mutex_);
    // Numbers start at 1 and are still given after abandonment, so the listener always gets one to
    // ask verdict() about.
    const auto numero = ++dernier_;
    if (!abandonne_)
        codes_.push_back({numero, std::move(code)});
    signal_.notify_all();
    return numero;
}

std::optional<Verdict> GuichetAppairage::verdict(std::uint64_t numero) {
    std::lock_guard verrou(mutex_);
    if (const auto v = verdicts_.find(numero); v != verdicts_.end()) {
        const auto verdict = v->second;
        verdicts_.erase(v);
        return verdict;
    }
    if (abandonne_)
        return Verdict::Accepte;
    return std::nullopt;
}

void GuichetAppairage::clore(std::optional<std::string> echec) {
    std::lock_guard verrou(mutex_);
    clos_ = true;
    echec_ = std::move(echec);
    signal_.notify_all();
}

std::expected<GuichetAppairage::Code, std::string> GuichetAppairage::prochain() {
    std::unique_lock verrou(mutex_);
    // Closing or abandoning wins over codes still queued: once either has happened, those codes
    // are never handed out.
    signal_.wait(verrou, [this] { return clos_ || abandonne_ || !codes_.empty(); });
    if (clos_ || abandonne_)
        return std::unexpected(
            echec_.value_or("L'autorisation n'est pas arrivée. Relancez l'appairage."));
    auto code = std::move(codes_.front());
    codes_.pop_front();
    return code;
}

void GuichetAppairage::juger(std::uint64_t numero, Verdict verdict) {
    std::lock_guard verrou(mutex_);
    verdicts_[numero] = verdict;
}

void GuichetAppairage::abandonner() {
    std::lock_guard verrou(mutex_);
    abandonne_ = true;
    codes_.clear();
    signal_.notify_all();
}

} // namespace ormelis::plateforme
