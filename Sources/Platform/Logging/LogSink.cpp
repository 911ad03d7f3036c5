/*
 * Sends log lines either to syslog or to a list in memory, and holds the process-wide bundle
 * identifier. The memory sink and the identifier each have a mutex, and their readers get copies,
 * so no reference to guarded data leaves a lock.
 */
#include "Platform/Logging/LogSink.hpp"

#include <syslog.h>

namespace platform {

namespace {

int priority(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::standard: return LOG_NOTICE;
    case LogLevel::error: return LOG_ERR;
    case LogLevel::fault: return LOG_CRIT;
  }
  // Reached only by a value outside the enumeration, which is logged like a standard line.
  return LOG_NOTICE;
}

// Created on first use, so the identifier can be read or set even while other files' static
// objects are being initialised.
std::mutex& identifierMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a bare reference; callers hold identifierMutex for as long as they use it.
std::optional<std::string>& identifierStorage() {
  static std::optional<std::string> identifier;
  return identifier;
}

}  // namespace

void SystemLogSink::write(std::string_view subsystem, std::string_view category, LogLevel level, std::string_view line) {
  // The texts go in as arguments, never as the format, so a "%" in a title is printed as is.
  syslog(LOG_USER | priority(level), "%.*s[%.*s]: %.*s", static_cast<int>(subsystem.size()), subsystem.data(),
         static_cast<int>(category.size()), category.data(), static_cast<int>(line.size()), line.data());
}

// The first call creates the sink, and C++ makes that initialisation happen once even when threads
// race for it.
const std::shared_ptr<SystemLogSink>& SystemLogSink::shared() {
  static const std::shared_ptr<SystemLogSink> sink = std::make_shared<SystemLogSink>();
  return sink;
}

void MemoryLogSink::write(std::string_view subsystem, std::string_view category, LogLevel level, std::string_view line) {
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{std::string(subsystem), std::string(category), level, std::string(line)});
}

std::vector<MemoryLogSink::Entry> MemoryLogSink::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::optional<std::string> mainBundleIdentifier() {
  std::lock_guard lock(identifierMutex());
  return identifierStorage();
}

void setMainBundleIdentifier(std::optional<std::string> identifier) {
  std::lock_guard lock(identifierMutex());
  identifierStorage() = std::move(identifier);
}

}  // namespace platform
