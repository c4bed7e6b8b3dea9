#pragma once
// Connected sockets of the local HTTP server: accepting, waiting and moving
// bytes with time limits, and ending a connection from another thread.
#include <string>

namespace varnix::platform {

struct Accepted {
  int fd = -1;                // the new connection, -1 when none
  bool listenerGone = false;  // the listening socket was shut down or failed for good
};
// Waits for the next connection (TCP_NODELAY set, not inherited by children).
Accepted acceptConnection(int listenFd);

// Waits until the socket can be read (data, or the peer's end) or written;
// false when the time ran out or the socket failed. A negative time waits
// without limit.
bool waitReadable(int fd, int timeoutMs);
bool waitWritable(int fd, int timeoutMs);

// Bytes moved; 0 when the peer has ended the connection; -1 on an error.
long receiveSome(int fd, char* buffer, size_t size);
long sendSome(int fd, const char* data, size_t size);

// Ends both directions: a thread waiting on the socket wakes up at once.
void shutdownSocket(int fd);
// Ends sending only: the peer reads what was sent, then the end.
void shutdownSending(int fd);
void closeSocket(int fd);

struct SocketEnd {
  std::string host;
  int port = 0;
};
SocketEnd socketPeer(int fd);
SocketEnd socketLocal(int fd);

}  // namespace varnix::platform
