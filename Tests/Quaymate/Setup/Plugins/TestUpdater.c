/* A stand-in updater plugin for the helper's tests, built in variants:
 * TEST_ABI_VERSION (the answer of abiVersion), TEST_HAS_ABI (whether abiVersion exists) and
 * TEST_HAS_INSTALL (whether the install method exists). An install request is kept until the test finishes it through the
 * test_updater_* functions, as a real update check answers later. */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "QuayfreshABI.h"

#ifndef TEST_ABI_VERSION
#define TEST_ABI_VERSION 1
#endif
#ifndef TEST_HAS_ABI
#define TEST_HAS_ABI 1
#endif
#ifndef TEST_HAS_INSTALL
#define TEST_HAS_INSTALL 1
#endif

struct QuayfreshMain {
  int unused;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static QuayfreshTextBlock pending;
static int hasPending = 0;
static int installs = 0;
static int objects = 0;

QUAYFRESH_EXPORT QuayfreshMain* quayfresh_main_create(void) {
  QuayfreshMain* main = (QuayfreshMain*)calloc(1, sizeof(QuayfreshMain));
  pthread_mutex_lock(&lock);
  ++objects;
  pthread_mutex_unlock(&lock);
  return main;
}

QUAYFRESH_EXPORT void quayfresh_main_destroy(QuayfreshMain* main) {
  pthread_mutex_lock(&lock);
  --objects;
  pthread_mutex_unlock(&lock);
  free(main);
}

QUAYFRESH_EXPORT int quayfresh_main_responds_to(const QuayfreshMain* main, const char* selector) {
  (void)main;
  if (selector == NULL) return 0;
  if (strcmp(selector, "abiVersion") == 0) return TEST_HAS_ABI;
  if (strcmp(selector, "installUpdatesWithCompletion:") == 0) return TEST_HAS_INSTALL;
  return 0;
}

#if TEST_HAS_ABI
QUAYFRESH_EXPORT int64_t quayfresh_main_abi_version(QuayfreshMain* main) {
  (void)main;
  return TEST_ABI_VERSION;
}
#endif

#if TEST_HAS_INSTALL
QUAYFRESH_EXPORT void quayfresh_main_install_updates_with_completion(
    QuayfreshMain* main, QuayfreshTextBlock completion) {
  (void)main;
  pthread_mutex_lock(&lock);
  ++installs;
  if (hasPending) {
    /* One request at a time: the new one is answered at once. */
    pthread_mutex_unlock(&lock);
    completion.invoke(completion.context, "{\"outcome\":\"invalid\",\"reason\":\"busy\"}");
    if (completion.release != NULL) completion.release(completion.context);
    return;
  }
  pending = completion;
  hasPending = 1;
  pthread_mutex_unlock(&lock);
}
#endif

/* Test controls. */
QUAYFRESH_EXPORT int test_updater_installs(void) {
  pthread_mutex_lock(&lock);
  int count = installs;
  pthread_mutex_unlock(&lock);
  return count;
}

QUAYFRESH_EXPORT int test_updater_objects(void) {
  pthread_mutex_lock(&lock);
  int count = objects;
  pthread_mutex_unlock(&lock);
  return count;
}

QUAYFRESH_EXPORT int test_updater_pending(void) {
  pthread_mutex_lock(&lock);
  int waiting = hasPending;
  pthread_mutex_unlock(&lock);
  return waiting;
}

/* Answers the kept request with `text`; 0 when none was kept. */
QUAYFRESH_EXPORT int test_updater_finish(const char* text) {
  pthread_mutex_lock(&lock);
  if (!hasPending) {
    pthread_mutex_unlock(&lock);
    return 0;
  }
  QuayfreshTextBlock block = pending;
  hasPending = 0;
  pthread_mutex_unlock(&lock);
  block.invoke(block.context, text);
  if (block.release != NULL) block.release(block.context);
  return 1;
}
