#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { debug, info, standard, error, fault };

// Where log lines go. Each line names its subsystem (the program's identifier) and category (the
// area of the program). Safe to call from any thread. Lines are public text: never pass secrets.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(std::string_view subsystem, std::string_view category, LogLevel level, std::string_view line) = 0;
};

// Writes to the system log (syslog), "subsystem[category]: line", at the matching priority.
class SystemLogSink final : public LogSink {
 public:
  void write(std::string_view subsystem, std::string_view category, LogLevel level, std::string_view line) override;
  // The process's shared system log.
  static const std::shared_ptr<SystemLogSink>& shared();
};

// Keeps lines in memory, for tests and diagnostics.
class MemoryLogSink final : public LogSink {
 public:
  struct Entry {
    std::string subsystem, category;
    LogLevel level;
    std::string line;
    bool operator==(const Entry&) const = default;
  };
  void write(std::string_view subsystem, std::string_view category, LogLevel level, std::string_view line) override;
  std::vector<Entry> entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// The identifier of the program's own bundle, when it has one. Set once at start-up by a program
// that knows it; nothing by default.
std::optional<std::string> mainBundleIdentifier();
void setMainBundleIdentifier(std::optional<std::string> identifier);

}  // namespace platform
