// The exported C interface over quayfresh::QuayfreshMain. No C++ exception crosses it.
#include "Quayfresh/QuayfreshABI.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "Quayfresh/Installer/QuayfreshMain.hpp"

namespace {

using quayfresh::MainQueue;
using quayfresh::QueueThread;

// The plugin's own stand-in for the main thread, shared by every object created without a
// host queue. It lives for the rest of the process, as the main thread does.
QueueThread& ownQueue() {
  static QueueThread* queue = new QueueThread();
  return *queue;
}

class HostMainQueue final : public MainQueue {
 public:
  explicit HostMainQueue(QuayfreshMainQueue queue) : queue_(queue) {}
  void async(std::function<void()> work) override {
    auto* job = new std::function<void()>(std::move(work));
    queue_.async(queue_.queueContext, &HostMainQueue::run, job);
  }

 private:
  static void run(void* context) {
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(context));
    try {
      (*job)();
    } catch (...) {
    }
  }
  QuayfreshMainQueue queue_;
};

// Owns a block handed in through the interface and releases it once, when the last copy goes.
struct BlockHolder {
  QuayfreshTextBlock block;
  explicit BlockHolder(QuayfreshTextBlock b) : block(b) {}
  BlockHolder(const BlockHolder&) = delete;
  BlockHolder& operator=(const BlockHolder&) = delete;
  ~BlockHolder() {
    if (block.release != nullptr) block.release(block.context);
  }
};

quayfresh::QuayfreshMain::TextBlock wrap(QuayfreshTextBlock block) {
  auto holder = std::make_shared<BlockHolder>(block);
  return [holder](std::string_view text) {
    if (holder->block.invoke == nullptr) return;
    const std::string copy(text);
    holder->block.invoke(holder->block.context, copy.c_str());
  };
}

}  // namespace

struct QuayfreshMain {
  std::shared_ptr<quayfresh::QuayfreshMain> object;
  bool ownsQueue = false;

  // A strong reference for the length of one call, so that a block destroying the object
  // from inside that call does not pull it away underneath.
  std::shared_ptr<quayfresh::QuayfreshMain> current() const {
    if (!object) throw std::logic_error("destroyed");
    return object;
  }

  // Runs `work` where the object lives: on the plugin's queue thread when it has no host
  // queue (waiting for it), else at once on the caller's (the host's main) thread.
  template <class F>
  void perform(F&& work) {
    auto guarded = [&] {
      try {
        work();
      } catch (...) {
      }
    };
    if (ownsQueue) {
      ownQueue().sync(guarded);
    } else {
      guarded();
    }
  }
};

namespace {

QuayfreshMain* create(std::shared_ptr<MainQueue> queue, bool ownsQueue) {
  try {
    auto* main = new QuayfreshMain();
    main->ownsQueue = ownsQueue;
    main->perform([&] {
      main->object = quayfresh::QuayfreshMain::make(quayfresh::QuayfreshMain::standardEnvironment(std::move(queue)));
    });
    if (!main->object) {
      delete main;
      return nullptr;
    }
    return main;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

QuayfreshMain* quayfresh_main_create(void) {
  // The shared queue is never destroyed, so the object may hold it without owning it.
  return create(std::shared_ptr<MainQueue>(&ownQueue(), [](MainQueue*) {}), true);
}

QuayfreshMain* quayfresh_main_create_with_queue(const QuayfreshMainQueue* queue) {
  if (queue == nullptr || queue->async == nullptr) return nullptr;
  try {
    return create(std::make_shared<HostMainQueue>(*queue), false);
  } catch (...) {
    return nullptr;
  }
}

void quayfresh_main_destroy(QuayfreshMain* main) {
  if (main == nullptr) return;
  main->perform([&] { main->object.reset(); });
  delete main;
}

int quayfresh_main_responds_to(const QuayfreshMain* main, const char* selector) {
  if (main == nullptr || selector == nullptr) return 0;
  return quayfresh::QuayfreshMain::respondsTo(selector) ? 1 : 0;
}

int64_t quayfresh_main_abi_version(QuayfreshMain* main) {
  if (main == nullptr) return 0;
  int64_t version = 0;
  main->perform([&] { version = main->current()->abiVersion(); });
  return version;
}

void quayfresh_main_install_updates(QuayfreshMain* main) {
  if (main == nullptr) return;
  main->perform([&] { main->current()->installUpdates(); });
}

void quayfresh_main_install_updates_with_completion(QuayfreshMain* main, QuayfreshTextBlock completion) {
  if (main == nullptr) {
    wrap(completion);  // released unused
    return;
  }
  main->perform([&] { main->current()->installUpdates(wrap(completion)); });
}

void quayfresh_main_configure_automatic_updates(QuayfreshMain* main, bool on) {
  if (main == nullptr) return;
  main->perform([&] { main->current()->configureAutomaticUpdates(on); });
}

void quayfresh_main_configure_automatic_checks(QuayfreshMain* main, bool on) {
  if (main == nullptr) return;
  main->perform([&] { main->current()->configureAutomaticChecks(on); });
}

void quayfresh_main_observe_pending_update(QuayfreshMain* main, QuayfreshTextBlock observer) {
  if (main == nullptr) {
    wrap(observer);
    return;
  }
  main->perform([&] { main->current()->observePendingUpdate(wrap(observer)); });
}

char* quayfresh_main_describe(QuayfreshMain* main) {
  std::string text = "{}";
  if (main != nullptr) main->perform([&] { text = main->current()->describe(); });
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

void quayfresh_main_check_with_request(QuayfreshMain* main, const char* request, QuayfreshTextBlock completion) {
  if (main == nullptr) {
    wrap(completion);
    return;
  }
  const std::string requestText = request != nullptr ? request : "";
  main->perform([&] { main->current()->check(requestText, wrap(completion)); });
}

void quayfresh_free_text(char* text) { std::free(text); }

}  // extern "C"
