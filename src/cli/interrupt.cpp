/*
 * Keeps one process-wide registry, guarded by a mutex, of the work to run on interruption. Each
 * OnInterrupt takes the next id and holds its work in the map until it is destroyed.
 * runInterruptWork calls the work from the highest id down, so the newest runs first.
 */
#include "cli/interrupt.h"

#include <iterator>
#include <map>
#include <mutex>
#include <utility>

namespace vordex::cli {

namespace {

struct Registry {
    std::mutex lock;
    unsigned long next = 0;
    std::map<unsigned long, std::function<void()>> work;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

OnInterrupt::OnInterrupt(std::function<void()> work) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    id_ = r.next++;
    r.work.emplace(id_, std::move(work));
}

OnInterrupt::~OnInterrupt() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.work.erase(id_);
}

void runInterruptWork() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    // The lock stays held while the work runs, so a destructor on the command's thread waits until
    // the work is done before unregistering.
    for (auto it = r.work.rbegin(); it != r.work.rend(); ++it)
        it->second();
}

} // namespace vordex::cli
