#include "ui/runtime.hpp"

#include <thread>

namespace ormelis::ui {

namespace {
std::size_t default_workers() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}
} // namespace

Runtime::Runtime(std::size_t workers, BlockingPool::StartThread start_thread)
    : main_(1), worker_count_(workers == 0 ? default_workers() : workers), workers_(worker_count_),
      blocking_(std::move(start_thread)), link_(std::make_shared<Link>()) {}

Runtime::~Runtime() {
    std::map<std::uint64_t, std::function<void()>> in_flight;
    {
        std::lock_guard lock(link_->mutex);
        link_->open = false;
        in_flight = std::move(link_->in_flight);
    }
    // The handlers that still wait for a job go now, while the executors they post their end to
    // exist; the jobs, running on, drop waits that hold nothing.
    for (auto& [id, drop] : in_flight)
        drop();
    in_flight.clear();
    workers_.stop();
    workers_.join();
}

void Runtime::run() {
    auto guard = asio::make_work_guard(main_);
    main_.restart();
    main_.run();
}

void Runtime::stop() {
    main_.stop();
}

} // namespace ormelis::ui
