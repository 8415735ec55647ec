// Host name lookup with a time limit. getaddrinfo blocks for the resolver's own time-outs
// (several seconds per server and attempt); a port's connect limit has to cover the lookup too.
#ifndef ZEMOIO_RESOLVE_H
#define ZEMOIO_RESOLVE_H

#include <netdb.h>

#include <cstdint>

namespace zemoio {

// getaddrinfo's signature; replaceable so that tests can stand in a resolver that never answers.
using lookup_function = int (*)(const char* host, const char* service, const addrinfo* hints,
                                addrinfo** result);

// Answered when the time limit passed before the resolver did (not one of getaddrinfo's codes).
constexpr int lookup_timed_out = 1;

// Looks host and service up as getaddrinfo does, waiting at most timeout_ms. A numeric address
// is taken at once; a name is looked up on a thread of its own, which frees a late answer
// itself. Answers 0 with *result to be freed with freeaddrinfo, getaddrinfo's error code, or
// lookup_timed_out; *result is null unless 0.
int lookup_within(const char* host, const char* service, const addrinfo& hints, int64_t timeout_ms,
                  addrinfo** result, lookup_function lookup = ::getaddrinfo);

}  // namespace zemoio

#endif
