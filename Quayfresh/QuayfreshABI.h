/* The C interface of the updater plugin, loaded at run time with dlopen.
 *
 * One object, QuayfreshMain, answers the host's calls. Every text crossing this interface is
 * UTF-8 JSON: compact, keys sorted, "/" written as "\/"; "{}" when a text cannot be written.
 * Call the object's functions on the host's main thread. Every block handed in is invoked at
 * most once per call documented as such, on the main thread, and its release function (when
 * given) runs exactly once when the plugin lets go of the block. */
#ifndef QUAYFRESH_ABI_H
#define QUAYFRESH_ABI_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define QUAYFRESH_EXPORT __attribute__((visibility("default")))
#else
#define QUAYFRESH_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QUAYFRESH_ABI_VERSION 1

typedef struct QuayfreshMain QuayfreshMain;

/* A block taking one text. `text` is valid only during the call. */
typedef struct QuayfreshTextBlock {
  void (*invoke)(void* context, const char* text);
  void* context;
  void (*release)(void* context); /* may be NULL */
} QuayfreshTextBlock;

/* The host's main queue: `async` runs `work(workContext)` later, in order, on the main thread. */
typedef struct QuayfreshMainQueue {
  void (*async)(void* queueContext, void (*work)(void* workContext), void* workContext);
  void* queueContext;
} QuayfreshMainQueue;

/* A new object with the plain initialiser. Without a host queue the plugin serves the main
 * thread's work on a queue thread of its own and runs every call below on that thread. */
QUAYFRESH_EXPORT QuayfreshMain* quayfresh_main_create(void);
/* A new object whose main-thread work goes to the host's queue; NULL when `queue` is NULL or
 * has no `async` function. */
QUAYFRESH_EXPORT QuayfreshMain* quayfresh_main_create_with_queue(const QuayfreshMainQueue* queue);
QUAYFRESH_EXPORT void quayfresh_main_destroy(QuayfreshMain* main);

/* 1 when the object answers the runtime method of that selector name ("abiVersion",
 * "installUpdatesWithCompletion:", ...), else 0. */
QUAYFRESH_EXPORT int quayfresh_main_responds_to(const QuayfreshMain* main, const char* selector);

/* 1. */
QUAYFRESH_EXPORT int64_t quayfresh_main_abi_version(QuayfreshMain* main);
/* A user-initiated check of the software-update framework. */
QUAYFRESH_EXPORT void quayfresh_main_install_updates(QuayfreshMain* main);
/* A user-initiated check that answers `completion` once with an outcome text. */
QUAYFRESH_EXPORT void quayfresh_main_install_updates_with_completion(QuayfreshMain* main,
                                                                     QuayfreshTextBlock completion);
QUAYFRESH_EXPORT void quayfresh_main_configure_automatic_updates(QuayfreshMain* main, bool on);
QUAYFRESH_EXPORT void quayfresh_main_configure_automatic_checks(QuayfreshMain* main, bool on);
/* Registers the observer of found updates, replacing (and releasing) any earlier one. */
QUAYFRESH_EXPORT void quayfresh_main_observe_pending_update(QuayfreshMain* main, QuayfreshTextBlock observer);
/* The JSON text describing the update configuration; free it with quayfresh_free_text. */
QUAYFRESH_EXPORT char* quayfresh_main_describe(QuayfreshMain* main);
/* Checks the signed manifest for the JSON `request` ({"currentBuild": n, "language": "de"})
 * and answers `completion` once, later, on the main queue. */
QUAYFRESH_EXPORT void quayfresh_main_check_with_request(QuayfreshMain* main, const char* request,
                                                        QuayfreshTextBlock completion);

QUAYFRESH_EXPORT void quayfresh_free_text(char* text);

#ifdef __cplusplus
}
#endif

#endif /* QUAYFRESH_ABI_H */
