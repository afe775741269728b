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
#include "ipc/FrameDescriptor.h"
#include "ipc/PeerCredentials.h"
#include "ipc/RelayConnection.h"
#include "ipc/RelaySocket.h"
#include "ipc/RelaySocketPath.h"
#include "ipc/RelayTransport.h"

namespace {

using namespace std::chrono_literals;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvalle-ipc-XXXXXX").string();
    path = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

ino_t Inode(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

TEST(RelaySocketPath, UsesTheRuntimeFolderOrAPrivateOneOfTheUser) {
  EXPECT_EQ(RelaySocketLocationFor("/run/user/1000", 1000).path, "/run/user/1000/com.tarrowin.Studio.assistant");
  EXPECT_EQ(RelaySocketLocationFor("/run/user/1000/", 1000).path, "/run/user/1000/com.tarrowin.Studio.assistant");
  EXPECT_EQ(RelaySocketLocationFor(nullptr, 1000).path, "/tmp/corvalle-1000/com.tarrowin.Studio.assistant");
  EXPECT_EQ(RelaySocketLocationFor("", 7).folder, "/tmp/corvalle-7");
  EXPECT_EQ(RelaySocketLocationFor("relative/dir", 7).folder, "/tmp/corvalle-7") << "a relative folder is ignored";
}

TEST(RelaySocketPath, FolderIsMadePrivateAndForeignOrLinkedFoldersAreRefused) {
  TempDir temp;
  const std::string fresh = temp.path + "/fresh";
  EXPECT_EQ(SecureSocketFolder(fresh, ::geteuid()), "");
  struct stat st {};
  ASSERT_EQ(::lstat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string loose = temp.path + "/loose";
  ASSERT_EQ(::mkdir(loose.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(loose.c_str(), 0777), 0);
  EXPECT_EQ(SecureSocketFolder(loose, ::geteuid()), "");
  ASSERT_EQ(::lstat(loose.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder open to others is narrowed";

  const std::string link = temp.path + "/link";
  ASSERT_EQ(::symlink(fresh.c_str(), link.c_str()), 0);
  EXPECT_NE(SecureSocketFolder(link, ::geteuid()), "");

  const std::string file = temp.path + "/file";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_NE(SecureSocketFolder(file, ::geteuid()), "");

  EXPECT_NE(SecureSocketFolder(fresh, ::geteuid() + 1).find("another user"), std::string::npos);
  ASSERT_EQ(::chmod(fresh.c_str(), 0700), 0);
}

TEST(RelaySocket, ListeningRefusesALiveRelayAndReplacesAStaleSocket) {
  TempDir temp;
  const std::string path = temp.path + "/relay.sock";
  auto first = ListenOnRelayPath(path);
  ASSERT_TRUE(first.fd) << first.error;
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto second = ListenOnRelayPath(path);
  EXPECT_FALSE(second.fd);
  EXPECT_NE(second.error.find("another relay already serves"), std::string::npos) << second.error;

  first.fd.reset();  // the file stays behind, nobody listens
  auto again = ListenOnRelayPath(path);
  EXPECT_TRUE(again.fd) << again.error;

  const std::string plain = temp.path + "/plain";
  ::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(ListenOnRelayPath(plain).fd);
  EXPECT_TRUE(std::filesystem::exists(plain)) << "a file that is not a socket is left alone";
  EXPECT_FALSE(ListenOnRelayPath(temp.path + "/" + std::string(200, 'x')).fd);
}

TEST(RelaySocket, HandedOverSocketIsTakenOnlyWhenItIsForThisProcess) {
  const std::string pid = std::to_string(::getpid());
  EXPECT_FALSE(TakeActivatedSocket(nullptr, "1").fd);
  EXPECT_FALSE(TakeActivatedSocket("1", "1").fd) << "meant for another process";
  EXPECT_FALSE(TakeActivatedSocket(pid.c_str(), "0").fd);
  EXPECT_FALSE(TakeActivatedSocket(pid.c_str(), "x").fd);

  TempDir temp;
  auto listening = ListenOnRelayPath(temp.path + "/relay.sock");
  ASSERT_TRUE(listening.fd);
  const int saved = ::fcntl(3, F_DUPFD_CLOEXEC, 10);  // whatever descriptor 3 is, keep it
  ASSERT_EQ(::dup2(listening.fd.get(), 3), 3);
  {
    auto taken = TakeActivatedSocket(pid.c_str(), "1");
    EXPECT_EQ(taken.fd.get(), 3) << taken.error;
    EXPECT_TRUE(taken.error.empty());
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::dup2(pipeFds[0], 3), 3);
  {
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
  EXPECT_EQ(PeerUid(a.get()), ::geteuid());
  EXPECT_TRUE(PeerIsUser(a.get(), ::geteuid()));
  EXPECT_FALSE(PeerIsUser(a.get(), ::geteuid() + 1));
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  EXPECT_FALSE(PeerUid(pipeFds[0]).has_value());
  EXPECT_FALSE(PeerIsUser(pipeFds[0], ::geteuid())) << "an unknown peer is refused";
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST(RelayTransport, FramePassesAsTheSameMemfdAndStrayDescriptorsAreClosed) {
  auto [a, b] = MakeEndpointPair();
  auto frame = PixelBuffer::Create(PixelFormat::BGRA, 64, 32, PixelBacking::Memfd);
  ASSERT_TRUE(frame);
  RelayMessage m;
  m.type = RelayMessageType::PublishNewFrame;
  m.frame = FrameDescriptor::Of(*frame);
  m.fd = UniqueFd(::dup(frame->memfd()));
  ASSERT_EQ(SendRelayMessage(a.get(), m), SendStatus::Sent);
  Received r = ReceiveRelayMessage(b.get(), 1000ms);
  ASSERT_EQ(r.status, ReceiveStatus::Message);
  EXPECT_EQ(Inode(r.message.fd.get()), Inode(frame->memfd()));
  EXPECT_TRUE(r.message.frame.fits(r.message.fd.get()));
  EXPECT_TRUE(::fcntl(r.message.fd.get(), F_GETFD) & FD_CLOEXEC);
  r = {};

  const std::size_t before = OpenDescriptors();
  RelayMessage subscribe;
  subscribe.type = RelayMessageType::SubscribeStreaming;
  // A descriptor where none belongs: the record is refused and the descriptor not kept.
  std::uint8_t bytes[relay_wire::kMaxMessageSize];
  const std::size_t size = relay_wire::Encode(subscribe, bytes);
  iovec iov{bytes, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int) * 2);
  const int fds[2] = {frame->memfd(), frame->memfd()};
  std::memcpy(CMSG_DATA(c), fds, sizeof fds);
  ASSERT_EQ(::sendmsg(a.get(), &msg, 0), static_cast<ssize_t>(size));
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
  int sent = 0;
  SendStatus status = SendStatus::Sent;
  while (sent < 100000 && (status = SendRelayMessage(a.get(), m)) == SendStatus::Sent) ++sent;
  EXPECT_EQ(status, SendStatus::WouldBlock);
  EXPECT_GT(sent, 10);
  b.reset();
  EXPECT_EQ(SendRelayMessage(a.get(), m), SendStatus::Closed) << "no SIGPIPE, a clear answer";
}

TEST(FrameDescriptor, FitsOnlyASealedMemfdLargeEnough) {
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, 64, 32, PixelBacking::Memfd);
  const FrameDescriptor d = FrameDescriptor::Of(*frame);
  EXPECT_TRUE(d.fits(frame->memfd()));
  FrameDescriptor taller = d;
  taller.height = 34;
  EXPECT_FALSE(taller.fits(frame->memfd()));
  FrameDescriptor odd = d;
  odd.width = 63;
  EXPECT_FALSE(odd.fits(frame->memfd())) << "NV12 needs even sides";
  UniqueFd plain(::memfd_create("plain", MFD_CLOEXEC));
  ASSERT_EQ(::ftruncate(plain.get(), 1 << 16), 0);
  EXPECT_FALSE(d.fits(plain.get())) << "an unsealed memfd can shrink under the receiver";
  EXPECT_FALSE(d.fits(-1));
}

TEST(RelayConnection, RefusesAPathWithoutRelay) {
  TempDir temp;
  std::string error;
  EXPECT_FALSE(RelayConnection::Open(temp.path + "/none", error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

}  // namespace
