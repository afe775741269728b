/*
 * Checks the relay's local socket layer from the bottom up: choosing the socket path and checking
 * its folder, listening or taking over a socket that was handed in, learning who the peer is, and
 * passing messages with frame descriptors. Frames travel as sealed memfds, so a receiver has to
 * verify seals, size and layout before mapping one. Much of the checking concerns descriptor
 * ownership, so the tests duplicate descriptors before giving them away and compare the number of
 * open ones.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "OpenDescriptors.h"
#include "RawRecords.h"
#include "TempFolder.h"
#include "ipc/FrameDescriptor.h"
#include "ipc/PeerCredentials.h"
#include "ipc/RelayConnection.h"
#include "ipc/RelaySocket.h"
#include "ipc/RelaySocketPath.h"
#include "ipc/RelayTransport.h"

namespace {

using namespace std::chrono_literals;

// Tells whether two descriptors lead to the same file, whatever their numbers; a failed fstat
// gives 0.
ino_t Inode(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

TEST(RelaySocketPath, UsesTheRuntimeFolderAndOtherwiseSaysWhatToDo) {
  EXPECT_EQ(RelaySocketLocationFor("/run/user/1000", 1000).path, "/run/user/1000/com.tarrowin.Studio.assistant");
  EXPECT_EQ(RelaySocketLocationFor("/run/user/1000/", 1000).path, "/run/user/1000/com.tarrowin.Studio.assistant");
  EXPECT_TRUE(RelaySocketLocationFor("/run/user/1000", 1000).error.empty());
  // Any predictable name under /tmp can be taken first by another user: no such fallback.
  for (const char* unset : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    const auto location = RelaySocketLocationFor(unset, 7);
    // The null pointer case needs its own text, because streaming a null char pointer is
    // undefined.
    EXPECT_TRUE(location.path.empty()) << (unset ? unset : "(unset)");
    EXPECT_NE(location.error.find("set XDG_RUNTIME_DIR"), std::string::npos) << location.error;
  }
}

TEST(RelaySocketPath, FolderIsCheckedButNeverMadeOrChanged) {
  TempFolder temp;
  const std::string loose = temp.path().string() + "/loose";
  ASSERT_EQ(::mkdir(loose.c_str(), 0777), 0);
  // mkdir's mode is cut by the umask, for example 0777 to 0755 under 022, so the mode is set again
  // explicitly.
  ASSERT_EQ(::chmod(loose.c_str(), 0777), 0);
  EXPECT_EQ(CheckSocketFolder(loose, ::geteuid()), "");
  struct stat st {};
  ASSERT_EQ(::lstat(loose.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u) << "a folder the caller named is left as it is";

  const std::string missing = temp.path().string() + "/missing";
  EXPECT_NE(CheckSocketFolder(missing, ::geteuid()), "");
  EXPECT_FALSE(std::filesystem::exists(missing));

  const std::string link = temp.path().string() + "/link";
  // The link points to the folder that has just passed, so being a link is the reason for refusal.
  ASSERT_EQ(::symlink(loose.c_str(), link.c_str()), 0);
  EXPECT_NE(CheckSocketFolder(link, ::geteuid()), "");
  const std::string file = temp.path().string() + "/file";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_NE(CheckSocketFolder(file, ::geteuid()), "");
  // The folder really belongs to the caller; asking for the next user id makes it look like
  // someone else's.
  EXPECT_NE(CheckSocketFolder(loose, ::geteuid() + 1).find("another user"), std::string::npos);
}

TEST(RelaySocket, ListeningRefusesALiveRelayAndReplacesAStaleSocket) {
  TempFolder temp;
  const std::string path = temp.path().string() + "/relay.sock";
  auto first = ListenOnRelayPath(path);
  ASSERT_TRUE(first.fd) << first.error;
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto second = ListenOnRelayPath(path);
  EXPECT_FALSE(second.fd);
  EXPECT_NE(second.error.find("another relay already serves"), std::string::npos) << second.error;

  // Closing a Unix socket does not remove its file, and binding to an existing path fails. The
  // next call therefore has to notice that nobody answers there and replace the file.
  first.fd.reset();  // the file stays behind, nobody listens
  auto again = ListenOnRelayPath(path);
  EXPECT_TRUE(again.fd) << again.error;

  const std::string plain = temp.path().string() + "/plain";
  ::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(ListenOnRelayPath(plain).fd);
  EXPECT_TRUE(std::filesystem::exists(plain)) << "a file that is not a socket is left alone";
  // A Unix socket address on Linux holds 108 bytes of path, so a name of 200 characters cannot
  // fit.
  EXPECT_FALSE(ListenOnRelayPath(temp.path().string() + "/" + std::string(200, 'x')).fd);
}

TEST(RelaySocket, HandedOverSocketIsTakenOnlyWhenItIsForThisProcess) {
  // The two arguments follow systemd's socket activation: the process id the sockets are meant for
  // and how many there are, both as text. Handed-over descriptors start at 3.
  const std::string pid = std::to_string(::getpid());
  EXPECT_FALSE(TakeActivatedSocket(nullptr, "1").fd);
  EXPECT_FALSE(TakeActivatedSocket("1", "1").fd) << "meant for another process";
  EXPECT_FALSE(TakeActivatedSocket(pid.c_str(), "0").fd);
  EXPECT_FALSE(TakeActivatedSocket(pid.c_str(), "x").fd);

  TempFolder temp;
  auto listening = ListenOnRelayPath(temp.path().string() + "/relay.sock");
  ASSERT_TRUE(listening.fd);
  // The copy gets a number of 10 or more, out of the way of descriptor 3. If 3 was not open this
  // gives -1, and the end of the test closes 3 instead of restoring it.
  const int saved = ::fcntl(3, F_DUPFD_CLOEXEC, 10);  // whatever descriptor 3 is, keep it
  ASSERT_EQ(::dup2(listening.fd.get(), 3), 3);
  {
    // The result owns descriptor 3 and closes it at the end of this block, before the pipe is put
    // in its place.
    auto taken = TakeActivatedSocket(pid.c_str(), "1");
    EXPECT_EQ(taken.fd.get(), 3) << taken.error;
    EXPECT_TRUE(taken.error.empty());
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::dup2(pipeFds[0], 3), 3);
  {
    // Process id and count are both right here, so the pipe in place of a socket is what gets
    // refused. Unlike the mismatches at the top, this must come with an error text.
    auto refused = TakeActivatedSocket(pid.c_str(), "1");
    EXPECT_FALSE(refused.fd);
    EXPECT_FALSE(refused.error.empty()) << "a descriptor that is no listening socket is an error";
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  if (saved >= 0) {
    ::dup2(saved, 3);
    ::close(saved);
  } else {
    ::close(3);
  }
}

TEST(PeerCredentials, NamesTheUserAtTheOtherEnd) {
  auto [a, b] = MakeEndpointPair();
  ASSERT_TRUE(a && b);
  // Both ends were made by this process, so the peer's user is its own effective user.
  EXPECT_EQ(PeerUid(a.get()), ::geteuid());
  EXPECT_TRUE(PeerIsUser(a.get(), ::geteuid()));
  EXPECT_FALSE(PeerIsUser(a.get(), ::geteuid() + 1));
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // A pipe has no peer credentials. The answer is "no value" and not some user id, and the check
  // built on it says no.
  EXPECT_FALSE(PeerUid(pipeFds[0]).has_value());
  EXPECT_FALSE(PeerIsUser(pipeFds[0], ::geteuid())) << "an unknown peer is refused";
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST(RelayTransport, FramePassesAsTheSameMemfdAndStrayDescriptorsAreClosed) {
  auto [a, b] = MakeEndpointPair();
  auto frame = PixelBuffer::Create(PixelFormat::BGRA, 64, 32, PixelBacking::Memfd);
  // The frame is sealed before it is described and sent, because the receiver's fits() below turns
  // an unsealed memfd away.
  ASSERT_TRUE(frame && frame->seal());
  RelayMessage m;
  m.type = RelayMessageType::PublishNewFrame;
  m.frame = FrameDescriptor::Of(*frame);
  // The message owns a duplicate, so the frame keeps its own descriptor. The message lives to the
  // end of the test and its copy is part of the count taken below.
  m.fd = UniqueFd(::dup(frame->memfd()));
  ASSERT_EQ(SendRelayMessage(a.get(), m), SendStatus::Sent);
  Received r = ReceiveRelayMessage(b.get(), 1000ms);
  ASSERT_EQ(r.status, ReceiveStatus::Message);
  EXPECT_EQ(Inode(r.message.fd.get()), Inode(frame->memfd()));
  EXPECT_TRUE(r.message.frame.fits(r.message.fd.get()));
  EXPECT_TRUE(::fcntl(r.message.fd.get(), F_GETFD) & FD_CLOEXEC);
  // Closes the received descriptor before counting. Otherwise it would be in the first count and
  // vanish when r is assigned again, and the two counts would differ by one.
  r = {};

  const std::size_t before = OpenDescriptors();
  RelayMessage subscribe;
  subscribe.type = RelayMessageType::SubscribeStreaming;
  // A descriptor where none belongs: the record is refused and the descriptor not kept.
  std::uint8_t bytes[relay_wire::kMaxMessageSize];
  // The record is encoded by hand and sent with two descriptors attached, which lets the test
  // build a record that breaks the rules.
  const std::size_t size = relay_wire::Encode(subscribe, bytes);
  const int fds[2] = {frame->memfd(), frame->memfd()};
  ASSERT_TRUE(SendWithDescriptors(a.get(), {bytes, size}, fds));
  r = ReceiveRelayMessage(b.get(), 1000ms);
  EXPECT_EQ(r.status, ReceiveStatus::Malformed);
  EXPECT_EQ(r.error, WireError::TooManyDescriptors);
  EXPECT_EQ(OpenDescriptors(), before);

  a.reset();
  EXPECT_EQ(ReceiveRelayMessage(b.get(), 1000ms).status, ReceiveStatus::Closed);
}

TEST(RelayTransport, SendToAFullQueueNeverBlocks) {
  auto [a, b] = MakeEndpointPair();
  RelayMessage m;
  m.type = RelayMessageType::StopPublish;
  // Nobody reads from b, so the queue must fill up. The bound of 100000 ends the loop should it
  // never do so.
  int sent = 0;
  SendStatus status = SendStatus::Sent;
  while (sent < 100000 && (status = SendRelayMessage(a.get(), m)) == SendStatus::Sent) ++sent;
  EXPECT_EQ(status, SendStatus::WouldBlock);
  EXPECT_GT(sent, 10);
  b.reset();
  // Writing to a closed peer would raise SIGPIPE by default and end the whole test program.
  EXPECT_EQ(SendRelayMessage(a.get(), m), SendStatus::Closed) << "no SIGPIPE, a clear answer";
}

TEST(FrameDescriptor, FitsOnlyAMemfdSealedAsSentAndLargeEnough) {
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, 64, 32, PixelBacking::Memfd);
  // Described before sealing and used unchanged afterwards, so the different answers come from the
  // state of the memfd and not from the description.
  const FrameDescriptor d = FrameDescriptor::Of(*frame);
  EXPECT_FALSE(d.fits(frame->memfd())) << "a receiver could still write into an unsealed frame";
  ASSERT_TRUE(frame->seal());
  EXPECT_TRUE(d.fits(frame->memfd()));
  FrameDescriptor taller = d;
  // NV12 needs one and a half rows per picture row: 32 rows make 48, but 34 make 51, more than the
  // memfd holds.
  taller.height = 34;
  EXPECT_FALSE(taller.fits(frame->memfd()));
  FrameDescriptor odd = d;
  odd.width = 63;
  EXPECT_FALSE(odd.fits(frame->memfd())) << "NV12 needs even sides";
  // 64 KiB is ample for a 64 x 32 frame, so the missing seals are what is refused.
  UniqueFd plain(::memfd_create("plain", MFD_CLOEXEC));
  ASSERT_EQ(::ftruncate(plain.get(), 1 << 16), 0);
  EXPECT_FALSE(d.fits(plain.get())) << "an unsealed memfd can shrink under the receiver";
  EXPECT_FALSE(d.fits(-1));
}

// Frames are output pictures: none beyond the largest output size, and rows no wider than
// a producer's aligned row (a receiver maps stride x height).
TEST(FrameDescriptor, DescribesNothingBeyondTheLargestOutputOrTheAlignedRow) {
  struct Case {
    const char* name;
    PixelFormat format;
    std::uint32_t width, height;
    std::uint64_t stride;
    bool valid;
  };
  const std::size_t uhdRow = PixelBuffer::StrideFor(PixelFormat::BGRA, 3840);
  // 100 BGRA pixels take 400 bytes, and the next multiple of 64 is 448. Strides of 400 and 448
  // pass, 396 cannot hold the row, and 512 is a step beyond the aligned row. At 3840 pixels the
  // row is 15360 bytes, already a multiple of 64.
  const Case cases[] = {
      {"largest output", PixelFormat::BGRA, 3840, 2160, uhdRow, true},
      {"wider", PixelFormat::BGRA, 3842, 2160, PixelBuffer::StrideFor(PixelFormat::BGRA, 3842), false},
      {"taller", PixelFormat::NV12FullRange, 3840, 2162, 3840, false},
      {"huge NV12", PixelFormat::NV12FullRange, 16384, 16384, 16384, false},
      {"exact row", PixelFormat::BGRA, 100, 100, 400, true},
      {"aligned row", PixelFormat::BGRA, 100, 100, 448, true},
      {"beyond the aligned row", PixelFormat::BGRA, 100, 100, 512, false},
      {"stride of a GiB", PixelFormat::NV12FullRange, 64, 64, std::uint64_t{1} << 30, false},
      {"below the row", PixelFormat::BGRA, 100, 100, 396, false},
  };
  for (const Case& c : cases) {
    const FrameDescriptor d{c.width, c.height, c.format, c.stride, 0};
    // A block size of 0 is how an invalid description shows itself, so no separate flag is
    // compared.
    EXPECT_EQ(d.blockSize() != 0, c.valid) << c.name;
  }
}

// An endpoint is one end of a socket pair. Anything else could keep the relay's own
// descriptors alive (a peer's own connection) or reach some other listener.
TEST(RelayEndpoint, OnlyAConnectedUnnamedSeqpacketPairEndServes) {
  TempFolder temp;
  const std::string path = temp.path().string() + "/relay.sock";
  auto listening = ListenOnRelayPath(path);
  ASSERT_TRUE(listening.fd) << listening.error;
  auto client = ConnectToRelay(path);
  ASSERT_TRUE(client.fd) << client.error;
  UniqueFd accepted(::accept4(listening.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(accepted);
  // The kept end is not used again but must stay open, or the sent end would have lost its peer.
  auto [kept, sent] = MakeEndpointPair();
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  // Each pair is taken into owners at once, because the next call writes its descriptors into the
  // same array.
  UniqueFd stream(fds[0]), streamOther(fds[1]);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds), 0);
  UniqueFd datagram(fds[0]), datagramOther(fds[1]);
  UniqueFd unconnected(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd pipeRead(fds[0]), pipeWrite(fds[1]);
  UniqueFd memfd(::memfd_create("endpoint", MFD_CLOEXEC));

  // The refused sockets each miss something: the stream and datagram pairs have the wrong type,
  // the unconnected one has no peer, and the client and accepted ends are connected with the right
  // type but belong to a socket that has a path.
  const struct {
    const char* name;
    int fd;
    bool serves;
  } cases[] = {
      {"socket pair end", sent.get(), true},
      {"a connection to the relay's path", client.fd.get(), false},
      {"the relay's accepted end", accepted.get(), false},
      {"the listening socket", listening.fd.get(), false},
      {"stream pair", stream.get(), false},
      {"datagram pair", datagram.get(), false},
      {"unconnected", unconnected.get(), false},
      {"pipe", pipeRead.get(), false},
      {"memfd", memfd.get(), false},
      {"no descriptor", -1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAnonymousEndpoint(c.fd), c.serves) << c.name;
}

// The folder exists but holds no socket of that name. Failure is a false result, with the reason
// written to the caller's string.
TEST(RelayConnection, RefusesAPathWithoutRelay) {
  TempFolder temp;
  std::string error;
  EXPECT_FALSE(RelayConnection::Open(temp.path().string() + "/none", error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

}  // namespace
