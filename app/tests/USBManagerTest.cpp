/*
 * Runs USBManager against a simulated camera on a simulated bus and compares the requests it
 * sends, the values it decodes, its log lines and the order of its callbacks. The fixture's two
 * queues are manual: background work and main-queue completions run only when a test drains them,
 * so a test can look at the state in between. Connect() must come before operations that need a
 * camera, because it also reads the protocol version on which several of them depend. One test
 * swaps in real queue threads, and the last one puts the V4L2 transport between manager and
 * camera.
 */
#include "Manager/USBManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "Manager/BackgroundQueue.h"
#include "dispatch/ManualMainQueue.h"
#include "usb/SimulatedCamera.h"
#include "usb/SimulatedUsbConnector.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One control request reduced to what the tests compare. Equality covers all five numbers, and
// PrintTo lets the test library show a mismatch in hex.
struct Packet {
  int bmRequestType, bRequest, wValue, wIndex, wLength;
  bool operator==(const Packet&) const = default;
  friend void PrintTo(const Packet& p, std::ostream* os) {
    *os << std::hex << "{0x" << p.bmRequestType << " 0x" << p.bRequest << " 0x" << p.wValue << " 0x" << p.wIndex
        << std::dec << " len " << p.wLength << "}";
  }
};

std::vector<Packet> PacketsOf(const std::vector<RecordedUsbRequest>& requests) {
  std::vector<Packet> packets;
  for (const auto& r : requests) {
    // The length is taken from the request record itself, not from its setup part.
    packets.push_back({r.setup.bmRequestType, r.setup.bRequest, r.setup.wValue, r.setup.wIndex, r.wLength});
  }
  return packets;
}

// Keeps log lines for later comparison. The mutex is needed because the threads test logs from
// several threads at once.
class RecordingLog : public CameraControlLog {
 public:
  void print(std::string_view line) override {
    std::lock_guard l(mutex);
    printed.emplace_back(line);
  }
  void system(std::string_view line) override {
    std::lock_guard l(mutex);
    systemLines.emplace_back(line);
  }
  // Looks for a whole line, not a part of one, so the numbers and punctuation in an expected line
  // must match exactly.
  bool Printed(const std::string& line) {
    std::lock_guard l(mutex);
    return std::find(printed.begin(), printed.end(), line) != printed.end();
  }
  std::mutex mutex;
  std::vector<std::string> printed, systemLines;
};

constexpr std::uint16_t kVid = 0x1d6b, kPid = 0x0f5a;

class USBManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { manager = Make(false); }

  // Wires a manager to whatever bus, queues and log the fixture holds at this moment. A test that
  // replaces one of them has to call this again, since the old manager keeps the old objects.
  std::shared_ptr<USBManager> Make(bool printTransfers, int failureLimit = 120) {
    USBManager::Dependencies d;
    d.connector = bus;
    d.mainQueue = main;
    d.backgroundQueue = background;
    d.log = log;
    // Waits are noted instead of slept, which keeps the tests fast and lets them check the exact
    // delays.
    d.sleep = [this](std::chrono::milliseconds wait) { sleeps.push_back(wait); };
    d.printTransferResults = printTransfers;
    d.statusLoopFailureLimit = failureLimit;
    return USBManager::create(std::move(d));
  }

  // Opens the camera and reads its identity, then forgets those requests.
  void Connect() {
    bus->AddDevice(kVid, kPid, camera);
    ASSERT_EQ(manager->openUSBFromVID(kVid, kPid), 0);
    ASSERT_TRUE(manager->isConnect());
    // This read stores the protocol version. Settings made on the camera before Connect() are
    // therefore seen by the manager, and later changes are not until the next read.
    manager->getInfo();
    camera->ClearRequests();
  }
  void RunQueues() {
    // Work on one queue may post to the other, so both are drained until a round runs nothing. C++
    // does not fix which operand of + runs first, and the repetition makes that order irrelevant.
    while (background->Drain() + main->Drain() > 0) {
    }
  }

  std::shared_ptr<SimulatedCamera> camera = std::make_shared<SimulatedCamera>();
  std::shared_ptr<SimulatedUsbConnector> bus = std::make_shared<SimulatedUsbConnector>();
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  std::shared_ptr<ManualMainQueue> background = std::make_shared<ManualMainQueue>();
  std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
  std::vector<std::chrono::milliseconds> sleeps;
  std::shared_ptr<USBManager> manager;
};

// ---- Opening ----

TEST_F(USBManagerTest, OpenAnswersTheListOutcomeAndReportsWhatItFound) {
  // Code 0 means that the device list was read, not that a camera was opened: a missing camera or
  // a refused open also answers 0. Callers have to ask isConnect() as well. Codes 1 and 2 stand
  // for a failing library and for an empty or unreadable list.
  struct Case {
    const char* name;
    std::function<void(SimulatedUsbConnector&, std::shared_ptr<SimulatedCamera>)> bus;
    int code;
    bool connected;
    std::vector<std::string> lines;
  };
  const std::string vendorLine = "[USBManager]vendor_id = 0x1d6b _product_id = 0x0f5a";
  // The log lines are compared in full and in order. In the case with the unreadable device the
  // scan ends there, so the camera behind it is never found although the code is 0.
  const std::vector<Case> cases = {
      {"library fails", [](auto& b, auto) { b.SetLibraryFails(true); }, 1, false, {}},
      {"no devices", [](auto&, auto) {}, 2, false, {}},
      {"list unreadable", [](auto& b, auto c) { b.AddDevice(kVid, kPid, c); b.SetListFails(true); }, 2, false, {}},
      {"other device only", [](auto& b, auto c) { b.AddDevice(kVid, 0x0001, c); }, 0, false, {vendorLine}},
      {"unreadable before the camera",
       [](auto& b, auto c) { b.AddUnreadableDevice(); b.AddDevice(kVid, kPid, c); }, 0, false,
       {"[USBManager]Failed to get device descriptor", vendorLine}},
      {"camera", [](auto& b, auto c) { b.AddDevice(kVid, 0x0001, c); b.AddDevice(kVid, kPid, c); }, 0, true,
       {"[USBManager]Found target device 1d6b:0f5a, open result = 0", vendorLine}},
      {"camera refuses the open", [](auto& b, auto c) { b.AddDevice(kVid, kPid, c); b.SetOpenResult(kUsbErrorAccess); },
       0, false, {"[USBManager]Found target device 1d6b:0f5a, open result = -3", vendorLine}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bus and log are renewed before Make(), so devices and lines from one case cannot reach the
    // next.
    bus = std::make_shared<SimulatedUsbConnector>();
    log = std::make_shared<RecordingLog>();
    manager = Make(false);
    c.bus(*bus, camera);
    EXPECT_EQ(manager->openUSBFromVID(kVid, kPid), c.code);
    EXPECT_EQ(manager->isConnect(), c.connected);
    EXPECT_EQ(log->printed, c.lines);
    EXPECT_EQ(manager->vendor_id(), c.code == 0 ? "0x1d6b" : "");
    EXPECT_EQ(manager->product_id(), c.code == 0 ? "0x0f5a" : "");
  }
}

TEST_F(USBManagerTest, ReopeningClearsTheIdentityTextsAndReplacesTheHandle) {
  Connect();
  EXPECT_EQ(manager->chipId(), "1234abcd");
  EXPECT_EQ(manager->machineId(), "SIMCAM-0001");
  // With the bus empty the second open fails with code 2, which shows that the old identity and
  // handle are dropped even when nothing replaces them.
  bus->RemoveAll();
  EXPECT_EQ(manager->openUSBFromVID(kVid, kPid), 2);
  EXPECT_FALSE(manager->isConnect());  // the old handle was closed, not kept
  EXPECT_EQ(manager->chipId(), "");
  EXPECT_EQ(manager->machineId(), "");
}

TEST_F(USBManagerTest, NothingIsSentWithoutACamera) {
  // Each callback adds one text, so both its arguments and its place in the order can be checked.
  std::vector<std::string> results;
  manager->getInfo();
  EXPECT_EQ(manager->getXuid(), "");
  EXPECT_EQ(manager->getChipId(), "");
  manager->getBrightness([&](double cur, double min, double max) {
    results.push_back(cur == 0 && min == 0 && max == 0 ? "range zero" : "range");
  });
  manager->getProjectionInfo([&](int a, int b, int c, int d, int e, int f, int g) {
    results.push_back(a + b + c + d + e + f + g == 0 ? "projection zero" : "projection");
  });
  manager->getCameraFormat({}, [&](CameraFormat f, std::optional<std::size_t> i) {
    results.push_back(f == CameraFormat{} && !i ? "format zero" : "format");
  });
  EXPECT_EQ(manager->setResolution(4992, 1248), CameraFormat{});
  manager->setBrightness(0.5, [&](bool ok) { results.push_back(ok ? "set" : "set false"); });
  manager->setFlicker(1, [&](bool ok) { results.push_back(ok ? "flicker" : "flicker false"); });
  manager->checkStatus([&](std::uint8_t s, std::uint8_t p) { results.push_back(s + p == 0 ? "status zero" : "status"); });
  manager->setUpdateMode([&](bool ok) { results.push_back(ok ? "mode" : "mode false"); });
  manager->cmd("ls", [&](std::string reply) { results.push_back("cmd '" + reply + "'"); });
  // Even a direct transfer call has to report failure when no handle is open.
  std::array<std::uint8_t, 8> argument{};
  EXPECT_FALSE(manager->controlUVCWarp(TransferKind::get, 0x81, 0x0200, argument));
  RunQueues();
  // The order shows who runs where: the getters, setUpdateMode() and cmd() answer at once on the
  // caller, while setBrightness(), setFlicker() and checkStatus() answer only when the queues run.
  // That is why "mode false" comes before "set false" although it was asked for later.
  EXPECT_THAT(results, ElementsAre("range zero", "projection zero", "format zero", "mode false", "cmd ''", "set false",
                                   "flicker false", "status zero"));
  EXPECT_THAT(camera->Requests(), IsEmpty());
}

// ---- Setup packets ----

TEST_F(USBManagerTest, EveryOperationSendsItsExactSetupPackets) {
  Connect();
  const int A1 = 0xA1, x21 = 0x21;
  struct Case {
    const char* name;
    std::function<void(USBManager&)> run;
    std::vector<Packet> packets;
  };
  // The range getters read maximum, minimum and current value in that order, and other tests aim
  // their faults by it. setResolution() and setVerticalFov() write and then read the record back.
  // getInfo() ends with a command write and its reply, which supply the chip id. Most cases pass
  // an empty callback, which the operations must accept.
  const std::vector<Case> cases = {
      {"getInfo", [](USBManager& m) { m.getInfo(); },
       {{A1, 0x81, 0x0100, 0x0300, 28}, {A1, 0x81, 0x1200, 0x0400, 32}, {x21, 0x01, 0x0200, 0x0300, 61},
        {A1, 0x81, 0x0200, 0x0300, 61}}},
      {"getBrightness", [](USBManager& m) { m.getBrightness({}); },
       {{A1, 0x83, 0x0200, 0x0200, 8}, {A1, 0x82, 0x0200, 0x0200, 8}, {A1, 0x81, 0x0200, 0x0200, 8}}},
      {"getFlicker", [](USBManager& m) { m.getFlicker({}); },
       {{A1, 0x83, 0x0500, 0x0200, 8}, {A1, 0x82, 0x0500, 0x0200, 8}, {A1, 0x81, 0x0500, 0x0200, 8}}},
      {"getContrast", [](USBManager& m) { m.getContrast({}); },
       {{A1, 0x83, 0x0300, 0x0200, 8}, {A1, 0x82, 0x0300, 0x0200, 8}, {A1, 0x81, 0x0300, 0x0200, 8}}},
      {"getSaturation", [](USBManager& m) { m.getSaturation({}); },
       {{A1, 0x83, 0x0700, 0x0200, 8}, {A1, 0x82, 0x0700, 0x0200, 8}, {A1, 0x81, 0x0700, 0x0200, 8}}},
      {"getSharpness", [](USBManager& m) { m.getSharpness({}); },
       {{A1, 0x83, 0x0800, 0x0200, 8}, {A1, 0x82, 0x0800, 0x0200, 8}, {A1, 0x81, 0x0800, 0x0200, 8}}},
      {"getGamma", [](USBManager& m) { m.getGamma({}); },
       {{A1, 0x83, 0x0900, 0x0200, 8}, {A1, 0x82, 0x0900, 0x0200, 8}, {A1, 0x81, 0x0900, 0x0200, 8}}},
      {"setBrightness", [](USBManager& m) { m.setBrightness(0.5, {}); }, {{x21, 0x01, 0x0200, 0x0200, 8}}},
      {"setContrast", [](USBManager& m) { m.setContrast(0.5, {}); }, {{x21, 0x01, 0x0300, 0x0200, 8}}},
      {"setSaturation", [](USBManager& m) { m.setSaturation(0.5, {}); }, {{x21, 0x01, 0x0700, 0x0200, 8}}},
      {"setSharpness", [](USBManager& m) { m.setSharpness(0.5, {}); }, {{x21, 0x01, 0x0800, 0x0200, 8}}},
      {"setGamma", [](USBManager& m) { m.setGamma(0.5, {}); }, {{x21, 0x01, 0x0900, 0x0200, 8}}},
      {"setFlicker", [](USBManager& m) { m.setFlicker(2, {}); }, {{x21, 0x01, 0x0500, 0x0200, 8}}},
      {"setResolution", [](USBManager& m) { m.setResolution(3840, 1920); },
       {{x21, 0x01, 0x0400, 0x0300, 14}, {A1, 0x81, 0x0400, 0x0300, 14}}},
      {"setVerticalFov", [](USBManager& m) { m.setVerticalFov(2, {}); },
       {{x21, 0x01, 0x0800, 0x0300, 4}, {A1, 0x81, 0x0800, 0x0300, 4}}},
      {"getDoaFormat", [](USBManager& m) { m.getDoaFormat({}); }, {{A1, 0x81, 0x0B00, 0x0300, 12}}},
      {"checkStatus", [](USBManager& m) { m.checkStatus({}); }, {{A1, 0x81, 0x0600, 0x0300, 60}}},
      {"setUpdateMode", [](USBManager& m) { m.setUpdateMode({}); }, {{x21, 0x01, 0x0600, 0x0300, 1}}},
      {"triggerUpdate", [](USBManager& m) { m.triggerUpdate({}); }, {{x21, 0x01, 0x0600, 0x0300, 1}}},
      {"cmd", [](USBManager& m) { m.cmd("uptime", {}); },
       {{x21, 0x01, 0x0200, 0x0300, 61}, {A1, 0x81, 0x0200, 0x0300, 61}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The camera is shared by the cases, so earlier requests are dropped before each run.
    camera->ClearRequests();
    c.run(*manager);
    // Queued operations send nothing until the queues run; for those that run on the caller this
    // changes nothing.
    RunQueues();
    auto requests = camera->Requests();
    EXPECT_THAT(PacketsOf(requests), ElementsAreArray(c.packets));
    for (const auto& r : requests) EXPECT_EQ(r.timeout, std::chrono::milliseconds(1000));
  }
}

TEST_F(USBManagerTest, WrittenRecordsCarryTheirExactBytes) {
  Connect();
  // The calls are not recorded in the order they are made. setResolution() sends requests 0 and 1,
  // and the two update commands send 2 and 3 at once; setVerticalFov() waits in the queue and
  // gives 4 and 5.
  manager->setResolution(3840, 1920);
  manager->setVerticalFov(0x0102, {});
  manager->setUpdateMode({});
  manager->triggerUpdate({});
  RunQueues();
  auto requests = camera->Requests();
  ASSERT_EQ(requests.size(), 6u);
  // Numbers go out low byte first: 3840 is 0x0F00, sent as 00 0F, and 1920 is 0x0780, sent as 80
  // 07.
  EXPECT_THAT(std::vector<std::uint8_t>(requests[0].data.begin(), requests[0].data.begin() + 4),
              ElementsAre(0x00, 0x0F, 0x80, 0x07));
  EXPECT_THAT(requests[2].data, ElementsAre(1));  // the update commands ran on this thread
  EXPECT_THAT(requests[3].data, ElementsAre(2));
  // The field of view sits in the third and fourth bytes, so 0x0102 is sent as 02 01 after two
  // zero bytes.
  EXPECT_THAT(requests[4].data, ElementsAre(0x00, 0x00, 0x02, 0x01));
  EXPECT_EQ(camera->VerticalFov(), 0x0102);

  camera->ClearRequests();
  manager->getChipId();
  // A command record is a length byte, the text and zeros up to 61 bytes. The text here has 20
  // characters, so the first byte is 20.
  std::vector<std::uint8_t> command(61, 0);
  std::string text = "devmem 0x1e6e2150 64";
  command[0] = 20;
  std::copy(text.begin(), text.end(), command.begin() + 1);
  EXPECT_EQ(camera->Requests().at(0).data, command);
}

// ---- Identity ----

TEST_F(USBManagerTest, IdentityTextsAreReadUpToTheirFieldAndNoFurther) {
  // The camera is prepared before Connect(), because the identity is read there. The 28-byte info
  // block holds two version bytes and 26 text bytes, so a full text has no terminator and the
  // reader must stop at the field's end.
  camera->SetApiVersion(0x0105);
  camera->SetFirmwareText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // fills all 26 bytes: no terminator
  camera->SetMachineId(std::string(32, 'M'));
  camera->SetCommandReply("devmem 0x1e6e2150 64", "0x89abcdef\r\n0x00000000\n");
  Connect();
  EXPECT_EQ(manager->api_version(), 0x0105);
  EXPECT_EQ(manager->firmwareVersion(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(manager->machineId(), std::string(32, 'M'));
  // The chip id is the first reply line without its 0x and carriage return. The log keeps the raw
  // reply of 10 + 2 + 10 + 1 = 23 characters.
  EXPECT_EQ(manager->chipId(), "89abcdef");
  EXPECT_TRUE(log->Printed("[USBManager]Get chip id (len: 23 buf: 0x89abcdef\r\n0x00000000\n)"));
}

TEST_F(USBManagerTest, IdentityReadsThatFailOrComeBackShort) {
  Connect();
  ASSERT_EQ(manager->api_version(), 5);
  // A failed info read keeps the block from before.
  camera->SetApiVersion(3);
  // A fault names an error code, the number of bytes to answer (-1 when it gives an error
  // instead), the selector it waits for and how many requests it hits.
  camera->InjectFault({kUsbErrorPipe, -1, 0x01, 1});
  manager->getInfo();
  EXPECT_EQ(manager->api_version(), 5);
  EXPECT_EQ(manager->firmwareVersion(), "1.5.2-sim");
  // A short info answer decodes only what came: the text is cut, nothing stale follows it.
  camera->SetFirmwareText("9.9.9-new");
  // Five bytes are two for the version and three for the text, hence version 3 and the text "9.9".
  camera->InjectFault({0, 5, 0x01, 1});
  manager->getInfo();
  EXPECT_EQ(manager->api_version(), 3);
  EXPECT_EQ(manager->firmwareVersion(), "9.9");
  // A failed reply leaves the chip id empty; a failed machine id read empties it.
  camera->InjectFault({kUsbErrorTimeout, -1, 0x12, 1});
  // Selectors 0x12 and 0x02 are those of the machine id and of the command channel, so one
  // getInfo() meets both faults.
  camera->InjectFault({kUsbErrorIo, -1, 0x02, 1});
  manager->getInfo();
  EXPECT_EQ(manager->machineId(), "");
  EXPECT_EQ(manager->chipId(), "");
  // Bytes outside ASCII never reach the texts.
  camera->SetMachineId("ID\xC3\x28X");
  // The byte C3 becomes a question mark, while 28 is an ordinary opening bracket and stays.
  EXPECT_EQ(manager->getXuid(), "ID?(X");
}

// The record has 61 bytes and one holds the length, so 60 characters is the longest command. One
// of 61 is answered with an empty reply instead of being cut.
TEST_F(USBManagerTest, CommandsAnswerTheirFirstLineAndLongOnesAreRefused) {
  Connect();
  camera->SetCommandReply("cat /version", "0x01 build 0x2a\nsecond line");
  std::vector<std::string> replies;
  manager->cmd("cat /version", [&](std::string r) { replies.push_back(r); });
  manager->cmd(std::string(61, 'x'), [&](std::string r) { replies.push_back(r); });
  manager->cmd(std::string(60, 'y'), [&](std::string r) { replies.push_back(r); });
  // The answer is the first line with every 0x removed, so "0x01 build 0x2a" becomes "01 build
  // 2a". No queue has run yet: cmd() answers on the caller.
  EXPECT_EQ(replies.at(0), "01 build 2a");
  EXPECT_EQ(replies.at(1), "");
  EXPECT_EQ(camera->LastCommand(), std::string(60, 'y'));
  // The two accepted commands each take a write and a read.
  EXPECT_EQ(camera->Requests().size(), 4u);  // the 61-byte command sent nothing
  EXPECT_TRUE(log->Printed("[USBManager]Cmd (len: 27 buf: 0x01 build 0x2a\nsecond line)"));
}

// ---- Image controls ----

TEST_F(USBManagerTest, FractionsMapOntoTheControlRangeTruncatedTowardZero) {
  Connect();
  // Loads the minimum and maximum that the fractions below are mapped onto.
  manager->getBrightness({});
  struct Case {
    double fraction;
    bool ok;
    int sent;  // -1000: nothing sent
  };
  const Case cases[] = {{0.5, true, 0}, {1.0, true, 64}, {0.3, true, -26}, {0.0, true, -64},
                        {1.5, true, 64}, {-1.0, true, -64}, {NAN, false, -1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    camera->ClearRequests();
    std::vector<bool> done;
    manager->setBrightness(c.fraction, [&](bool ok) { done.push_back(ok); });
    // The queues are drained one at a time here, to show that the transfer runs on the background
    // queue and its callback on the main one.
    background->Drain();
    EXPECT_THAT(done, IsEmpty());  // completions wait for the main queue
    main->Drain();
    EXPECT_THAT(done, ElementsAre(c.ok));
    auto requests = camera->Requests();
    if (c.sent == -1000) {
      EXPECT_THAT(requests, IsEmpty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    // The low byte comes first, and the cast to a signed 16-bit number restores the sign: the
    // bytes E6 FF are 0xFFE6, which is -26.
    auto value = static_cast<std::int16_t>(requests[0].data[0] | requests[0].data[1] << 8);
    EXPECT_EQ(value, c.sent);
    EXPECT_THAT(std::vector<std::uint8_t>(requests[0].data.begin() + 2, requests[0].data.end()),
                ElementsAre(0, 0, 0, 0, 0, 0));
    // The stored value follows the successful write directly; the single request shows that
    // nothing is read back.
    EXPECT_EQ(manager->brightness().cur, c.sent);
    EXPECT_EQ(camera->PuControlOf(0x02).cur, c.sent);
  }
  EXPECT_TRUE(log->Printed("[USBManager]Set brightness (value: -26)"));
  EXPECT_TRUE(log->Printed("[USBManager]Set brightness success (max: 64 min: -64 cur: -26)"));
}

TEST_F(USBManagerTest, GettersReportCurMinMaxAndKeepFieldsOfFailedReads) {
  // The first three numbers are minimum, maximum and current value, while the callback receives
  // current, minimum, maximum.
  camera->SetPuControl(0x09, {100, 500, 220, 300, 1});
  Connect();
  std::vector<double> got;
  manager->getGamma([&](double cur, double min, double max) { got = {cur, min, max}; });
  EXPECT_THAT(got, ElementsAre(220, 100, 500));
  EXPECT_TRUE(log->Printed("[USBManager]Get gamma success (max: 500 min: 100 cur: 220)"));

  camera->SetPuControl(0x09, {0, 900, 400, 300, 1});
  camera->InjectFault({kUsbErrorPipe, -1, 0x09, 1});  // GET_MAX fails
  manager->getGamma([&](double cur, double min, double max) { got = {cur, min, max}; });
  // The maximum keeps 500 from the earlier read, because the fault hits the first request and the
  // getter asks for the maximum first. The other two fields still take their new values, 0 and
  // 400.
  EXPECT_THAT(got, ElementsAre(400, 0, 500));
}

TEST_F(USBManagerTest, AShortProcessingUnitAnswerLeavesNoStaleByte) {
  camera->SetPuControl(0x02, {-300, 300, 258, 0, 1});
  Connect();
  // GET_MAX answers 300 (0x012C) in full; GET_CUR answers only its low byte 0x02. A buffer
  // reused without clearing would read 0x0102 = 258.
  camera->InjectFault({0, 8, 0x02, 2});  // GET_MAX, GET_MIN whole
  // Faults on one selector are used up in the order they were added: the first covers two reads,
  // so this one meets the third, which is the current value.
  camera->InjectFault({0, 1, 0x02, 1});  // GET_CUR short
  manager->getBrightness({});
  EXPECT_EQ(manager->brightness().max, 300);
  EXPECT_EQ(manager->brightness().cur, 2);
}

TEST_F(USBManagerTest, FailedSetsLeaveTheCurrentValue) {
  Connect();
  // Both controls are read first, so that there is a known current value which a failed set could
  // disturb.
  manager->getFlicker({});
  manager->getSaturation({});
  ASSERT_EQ(manager->flicker().cur, 1);
  std::vector<bool> done;
  // Flicker takes the camera's own value and not a fraction, so 2 is sent as it stands.
  manager->setFlicker(2, [&](bool ok) { done.push_back(ok); });
  manager->setFlicker(7, [&](bool ok) { done.push_back(ok); });       // outside the camera's range: stalls
  manager->setFlicker(70000, [&](bool ok) { done.push_back(ok); });   // not a 16-bit value: nothing sent
  camera->InjectFault({kUsbErrorNoDevice, -1, 0x07, 1});
  manager->setSaturation(1.0, [&](bool ok) { done.push_back(ok); });
  RunQueues();
  EXPECT_THAT(done, ElementsAre(true, false, false, false));
  EXPECT_EQ(manager->flicker().cur, 2);
  EXPECT_EQ(camera->PuControlOf(0x05).cur, 2);
  EXPECT_EQ(manager->saturation().cur, 50);
  // Two getters of three reads each, then three writes that reached the camera; the value 70000
  // was turned down before any transfer.
  EXPECT_EQ(camera->Requests().size(), 9u);
}

// ---- Capture mode and projection ----

TEST_F(USBManagerTest, FormatChoiceTakesTheSmallestVerticalFieldAmongTheMjpegPanoramas) {
  Connect();
  const std::vector<CaptureFormatDescription> formats = {
      {"YUYV 4:2:2", 4992, 1248}, {"MJPEG", 1920, 960}, {"MJPEG", 3840, 1920}, {"MJPEG", 4992, 1248},
      {"MJPEG", 3840, 1920}};
  CameraFormat chosen;
  std::optional<std::size_t> index;
  manager->getCameraFormat(formats, [&](CameraFormat f, std::optional<std::size_t> i) {
    chosen = f;
    index = i;
  });
  EXPECT_EQ(chosen, (CameraFormat{4992, 1248, 360, 90, true}));
  EXPECT_EQ(index, 3u);  // ties keep the earlier format
  std::vector<int> widthsSet;
  for (const auto& r : camera->Requests()) {
    // Keeps only the resolution writes, leaving out the read that follows each one, and puts the
    // width together from its two bytes.
    if (r.setup.wValue == 0x0400 && r.setup.bRequest == 0x01) widthsSet.push_back(r.data[0] | r.data[1] << 8);
  }
  // The first three are the trials of entries 2, 3 and 4. Since entry 4 was tried last, the camera
  // stands at 3840, and the winner has to be sent once more. The YUYV entry and the one 1920 wide
  // are never tried.
  EXPECT_THAT(widthsSet, ElementsAre(3840, 4992, 3840, 4992));  // the last one leaves the camera there
  EXPECT_EQ(camera->CurrentMode().width, 4992);
  EXPECT_TRUE(log->Printed("[USBManager]### formatName = MJPEG"));
  EXPECT_TRUE(log->Printed("[USBManager]Resolution w = 1920 h = 960"));
}

TEST_F(USBManagerTest, FormatChoiceWithoutAUsableMode) {
  struct Case {
    const char* name;
    std::uint16_t api;
    std::vector<CaptureFormatDescription> formats;
    std::function<void(SimulatedCamera&)> camera;
    int resolutionRequests;
  };
  // The last number counts the requests on the resolution selector. A refused mode gives 1 and not
  // 2, because the read-back is skipped when the write fails.
  const std::vector<Case> cases = {
      {"no MJPEG panorama", 5, {{"YUYV", 4992, 1248}, {"MJPEG", 1920, 1080}}, [](SimulatedCamera&) {}, 0},
      {"protocol 0", 0, {{"MJPEG", 4992, 1248}}, [](SimulatedCamera&) {}, 0},
      {"mode refused", 5, {{"MJPEG", 4992, 1000}}, [](SimulatedCamera&) {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Connect() adds the camera to the bus, so each case gets its own camera, bus and manager.
    camera = std::make_shared<SimulatedCamera>();
    bus = std::make_shared<SimulatedUsbConnector>();
    manager = Make(false);
    camera->SetApiVersion(c.api);
    c.camera(*camera);
    Connect();
    bool called = false;
    manager->getCameraFormat(c.formats, [&](CameraFormat f, std::optional<std::size_t> i) {
      called = true;
      EXPECT_EQ(f.width, 0);
      EXPECT_FALSE(i.has_value());
    });
    // The checks inside the callback would pass unnoticed if it were never called, so the call
    // itself is checked too.
    EXPECT_TRUE(called);
    int resolution = 0;
    for (const auto& r : camera->Requests()) resolution += r.setup.wValue == 0x0400;
    EXPECT_EQ(resolution, c.resolutionRequests);
  }
}

TEST_F(USBManagerTest, ARefusedModeDoesNotDisplaceAnAcceptedOne) {
  Connect();
  // Only the first format exists on this camera, so the later and wider one fails after a usable
  // result has already been found.
  camera->SetModes({{3840, 1920, 360, 120, 360, 120, 0}});  // 4992 wide stalls
  std::optional<std::size_t> index;
  CameraFormat chosen;
  manager->getCameraFormat(std::vector<CaptureFormatDescription>{{"MJPEG", 3840, 1920}, {"MJPEG", 4992, 1248}},
                           [&](CameraFormat f, std::optional<std::size_t> i) {
                             chosen = f;
                             index = i;
                           });
  EXPECT_EQ(chosen.width, 3840);
  EXPECT_EQ(index, 0u);
}

// With protocol 3 the record has 8 bytes, four 16-bit numbers, against the 14 bytes and seven
// numbers of protocol 5. The three numbers that do not arrive are reported as 0 in the projection
// info.
TEST_F(USBManagerTest, OlderProtocolsUseTheShortResolutionRecord) {
  camera->SetApiVersion(3);
  camera->SetModes({{3840, 1920, 360, 100, 360, 180, 2}});
  Connect();
  EXPECT_EQ(manager->setResolution(3840, 1920), (CameraFormat{3840, 1920, 360, 100, false}));
  EXPECT_THAT(PacketsOf(camera->Requests()),
              ElementsAre(Packet{0x21, 0x01, 0x0400, 0x0300, 8}, Packet{0xA1, 0x81, 0x0400, 0x0300, 8}));
  std::vector<int> info;
  manager->getProjectionInfo([&](int a, int b, int c, int d, int e, int f, int g) { info = {a, b, c, d, e, f, g}; });
  EXPECT_THAT(info, ElementsAre(0, 0, 0, 360, 100, 3840, 1920));
}

// The mode is listed as width, height, 300, 80, 360, 120, 2, while the callback gives the 2 first,
// then 360 and 120, then 300 and 80, and the size last.
TEST_F(USBManagerTest, ProjectionInfoComesFromTheLastResolutionRecordInItsOrder) {
  camera->SetModes({{4992, 1248, 300, 80, 360, 120, 2}});
  Connect();
  manager->setResolution(4992, 1248);
  std::vector<int> info;
  manager->getProjectionInfo([&](int a, int b, int c, int d, int e, int f, int g) { info = {a, b, c, d, e, f, g}; });
  EXPECT_THAT(info, ElementsAre(2, 360, 120, 300, 80, 4992, 1248));
  // A failed read clears width and height in the record.
  camera->InjectFault({kUsbErrorIo, -1, 0x04, 1});
  EXPECT_EQ(manager->setResolution(4992, 1248), CameraFormat{});
  EXPECT_TRUE(log->Printed("[USBManager]Set resolution fail (width: 4992 height: 1248)"));
  manager->getProjectionInfo([&](int a, int b, int c, int d, int e, int f, int g) { info = {a, b, c, d, e, f, g}; });
  // Only the size is cleared; the other five numbers remain from the last good record, so a zero
  // width is the sign that they are out of date.
  EXPECT_THAT(info, ElementsAre(2, 360, 120, 300, 80, 0, 0));
}

// ---- Field of view and direction ----

TEST_F(USBManagerTest, FieldOfViewAndDirectionNeedProtocolFive) {
  camera->SetApiVersion(4);
  Connect();
  std::vector<std::string> results;
  manager->setVerticalFov(1, [&](bool ok) { results.push_back(ok ? "fov" : "fov false"); });
  manager->getDoaFormat([&](DoaFormat d) { results.push_back(d == DoaFormat{4, false, 0} ? "no doa" : "doa"); });
  EXPECT_THAT(results, ElementsAre("fov false", "no doa"));  // at once, on the caller's thread
  EXPECT_EQ(background->Pending(), 0u);
  EXPECT_THAT(camera->Requests(), IsEmpty());
}

TEST_F(USBManagerTest, DirectionReadingsDecodeAndFailuresGiveTheNoReadingValue) {
  // Each read takes the next reading, and the last one is repeated after that.
  camera->SetDoaReadings({SimulatedCamera::Doa(0, true, 270), SimulatedCamera::Doa(1, false, -5),
                          SimulatedCamera::Doa(2, true, 359)});
  Connect();
  std::vector<DoaFormat> got;
  for (int i = 0; i < 3; ++i) manager->getDoaFormat([&](DoaFormat d) { got.push_back(d); });
  RunQueues();
  // The queues were run before this, so the fault meets the fourth read; added earlier, it would
  // have hit the first one still waiting.
  camera->InjectFault({kUsbErrorTimeout, -1, 0x0B, 1});
  manager->getDoaFormat([&](DoaFormat d) { got.push_back(d); });
  RunQueues();
  camera->InjectFault({0, 6, 0x0B, 1});  // the angle never arrives
  manager->getDoaFormat([&](DoaFormat d) { got.push_back(d); });
  RunQueues();
  // In the last entry 6 of the 12 bytes arrived: enough for 2 and true, while the angle is decoded
  // as 0 and not taken from an earlier reading.
  EXPECT_THAT(got, ElementsAre(DoaFormat{0, true, 270}, DoaFormat{1, false, -5}, DoaFormat{2, true, 359},
                               DoaFormat{4, false, 0}, DoaFormat{2, true, 0}));
}

// ---- Firmware update ----

TEST_F(USBManagerTest, StatusLoopPostsEveryPollAndStopsAfterTheErrorStatus) {
  camera->SetUpdateScript({{2, 10, "copying"}, {3, 50, "writing"}, {6, 50, "bad image"}, {2, 0, "never read"}});
  Connect();
  std::vector<std::pair<int, int>> got;
  manager->startCheckStatusLoop([&](std::uint8_t s, std::uint8_t p) { got.emplace_back(s, p); });
  // Starting the loop only queues its first poll, so a fault added now still reaches it.
  camera->InjectFault({kUsbErrorIo, -1, 0x06, 1});
  RunQueues();
  // The first read failed and left the empty record; then the script.
  EXPECT_THAT(got, ElementsAre(std::pair(0, 0), std::pair(2, 10), std::pair(3, 50), std::pair(6, 50)));
  // Four polls and four waits of one second: the poll that ends the loop has its wait as well.
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(4, std::chrono::seconds(1)));
  EXPECT_TRUE(log->Printed("[USBManager]Check status (status: 6 progress: 50 msg: bad image)"));
  EXPECT_EQ(camera->Requests().size(), 4u);
}

TEST_F(USBManagerTest, StatusLoopStopsOnCompleteAndGivesUpOnACameraThatNeverAnswers) {
  camera->SetUpdateScript({{4, 99, ""}, {5, 100, "done"}});
  Connect();
  std::vector<std::pair<int, int>> got;
  manager->startCheckStatusLoop([&](std::uint8_t s, std::uint8_t p) { got.emplace_back(s, p); });
  RunQueues();
  EXPECT_THAT(got, ElementsAre(std::pair(4, 99), std::pair(5, 100)));

  // A limit of 3 keeps the giving-up part short.
  manager = Make(false, 3);
  Connect();
  camera->SetUpdateScript({{4, 40, "rebooting"}});
  got.clear();
  manager->startCheckStatusLoop([&](std::uint8_t s, std::uint8_t p) { got.emplace_back(s, p); });
  // Runs a single poll, so that a good record is stored before the camera disappears; its callback
  // waits on the main queue until later.
  background->RunOne();  // the first poll answers; then the camera is gone for good
  camera->SetUnplugged(true);
  RunQueues();
  // The first entry is the good poll. The first two failures repeat the stored record, and the
  // third reaches the limit and reports status 6 with the last known progress of 40.
  EXPECT_THAT(got, ElementsAre(std::pair(4, 40), std::pair(4, 40), std::pair(4, 40), std::pair(6, 40)));
}

// A callback already posted is still delivered after the manager is gone, but no further poll may
// follow. Status 2 does not end the loop, so one that outlived its manager would go on polling.
TEST_F(USBManagerTest, StatusLoopEndsWithItsManager) {
  camera->SetUpdateScript({{2, 1, ""}});
  Connect();
  int polls = 0;
  manager->startCheckStatusLoop([&](std::uint8_t, std::uint8_t) { ++polls; });
  background->RunOne();
  manager.reset();
  RunQueues();
  EXPECT_EQ(polls, 1);
}

// Both commands send, wait and call back on the calling thread, so no queue is run before the
// checks. The wait is 10 s after setUpdateMode() and 5 s after triggerUpdate(), also when the
// transfer failed.
TEST_F(USBManagerTest, UpdateCommandsWaitOnTheCallerAfterTheTransfer) {
  Connect();
  std::vector<bool> done;
  manager->setUpdateMode([&](bool ok) { done.push_back(ok); });
  manager->triggerUpdate([&](bool ok) { done.push_back(ok); });
  camera->InjectFault({kUsbErrorPipe, -1, 0x06, 1});
  manager->triggerUpdate([&](bool ok) { done.push_back(ok); });
  EXPECT_THAT(done, ElementsAre(true, true, false));
  EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(10), std::chrono::seconds(5),
                                                             std::chrono::seconds(5)}));
  // The third command failed in transfer, so the camera has seen only the first two values.
  EXPECT_THAT(camera->UpdateModeWrites(), ElementsAre(1, 2));
  // Starts at -1, which an unsigned byte cannot give, so a callback that never came would be
  // noticed.
  std::pair<int, int> status{-1, -1};
  camera->SetUpdateScript({{1, 7, ""}});
  manager->checkStatus([&](std::uint8_t s, std::uint8_t p) { status = {s, p}; });
  RunQueues();
  EXPECT_EQ(status, std::pair(1, 7));
}

TEST_F(USBManagerTest, TheUpdatersCopyPrintsEachTransferResult) {
  manager = Make(true);
  Connect();
  // Removes the lines printed while connecting, so that the counts below cover the next three
  // calls alone.
  log->printed.clear();
  manager->getFlicker({});  // power-line frequency answers one byte of eight
  manager->setResolution(4992, 1248);
  manager->getXuid();
  // One line for each of the maximum, minimum and current reads. The number is what was really
  // transferred, 1, and not the 8 bytes asked for.
  EXPECT_EQ(std::count(log->printed.begin(), log->printed.end(), "[USBManager]controlUVCWarp (ret: 1)"), 3);
  EXPECT_TRUE(log->Printed("[USBManager]controlXUWarp (ret: 14)"));
  EXPECT_EQ(std::count_if(log->printed.begin(), log->printed.end(),
                          [](const std::string& l) { return l.find("controlXUWarp") != std::string::npos; }),
            2);  // unit 4 (machine id) is not reported
}

// ---- Threads ----

TEST(USBManagerThreadsTest, ConcurrentCommandsAndReadsOnRealQueues) {
  auto camera = std::make_shared<SimulatedCamera>();
  auto bus = std::make_shared<SimulatedUsbConnector>();
  bus->AddDevice(kVid, kPid, camera);
  USBManager::Dependencies d;
  d.connector = bus;
  // The main queue is a real thread here too, so completions arrive on a different thread from the
  // ones that made the calls.
  d.mainQueue = std::make_shared<BackgroundQueue>("test.main");
  d.backgroundQueue = std::make_shared<BackgroundQueue>("test.usb");
  d.log = std::make_shared<RecordingLog>();
  d.sleep = [](std::chrono::milliseconds) {};
  auto manager = USBManager::create(d);
  ASSERT_EQ(manager->openUSBFromVID(kVid, kPid), 0);
  manager->getInfo();
  manager->getBrightness({});

  constexpr int kEach = 50;
  std::atomic<int> done{0};
  std::promise<void> all;
  // Runs once for each of the 3 * 50 = 150 queued operations. The atomic increment gives every
  // call its own number, so exactly one sees 150 and sets the promise, which would throw if set
  // twice. The callbacks refer to these locals, which therefore have to live until the last one
  // has run.
  auto finish = [&](bool) {
    if (++done == 3 * kEach) all.set_value();
  };
  std::thread setters([&] {
    for (int i = 0; i < kEach; ++i) manager->setBrightness(i / double(kEach), finish);
  });
  std::thread doa([&] {
    for (int i = 0; i < kEach; ++i) manager->getDoaFormat([&](DoaFormat) { finish(true); });
  });
  std::thread fov([&] {
    for (int i = 0; i < kEach; ++i) manager->setVerticalFov(i % 3, finish);
  });
  for (int i = 0; i < kEach; ++i) {
    // Reads on this thread while the others queue writes, so direct transfers and queued ones
    // compete for the same handle.
    manager->getGamma({});
    (void)manager->brightness();
  }
  // Joining means that every operation has been queued, not that it has finished; the promise
  // below covers that.
  setters.join();
  doa.join();
  fov.join();
  ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Compared only after the last completion, when no write can still change either side.
  EXPECT_EQ(manager->brightness().cur, camera->PuControlOf(0x02).cur);
}

}  // namespace

// ---- Over the video driver ----

#include "usb/SimulatedV4l2Io.h"
#include "usb/V4l2UvcTransport.h"

namespace {

// Every operation of the application, through the V4L2 back end and the driver's size rules.
TEST_F(USBManagerTest, TheApplicationsOperationsWorkThroughTheVideoDriver) {
  auto io = std::make_shared<SimulatedV4l2Io>(camera);
  bus->AddDevice(kVid, kPid, std::make_shared<V4l2UvcTransport>(io, 3));
  ASSERT_EQ(manager->openUSBFromVID(kVid, kPid), 0);
  CameraFormat chosen;
  manager->getCameraFormat(std::vector<CaptureFormatDescription>{{"MJPEG", 3840, 1920}, {"MJPEG", 4992, 1248}},
                           [&](CameraFormat f, std::optional<std::size_t>) { chosen = f; });
  // getInfo() is not called here: opening the camera and choosing a format have already filled in
  // the identity texts.
  EXPECT_EQ(manager->firmwareVersion(), "1.5.2-sim");
  EXPECT_EQ(manager->machineId(), "SIMCAM-0001");
  EXPECT_EQ(manager->chipId(), "1234abcd");
  EXPECT_EQ(chosen, (CameraFormat{4992, 1248, 360, 90, true}));

  std::vector<double> range;
  // Needed for more than its result: the range it stores is what turns 0.3 into -26 further down.
  manager->getBrightness([&](double cur, double min, double max) { range = {cur, min, max}; });
  EXPECT_THAT(range, ElementsAre(0, -64, 64));
  manager->getFlicker([&](double cur, double min, double max) { range = {cur, min, max}; });
  EXPECT_THAT(range, ElementsAre(1, 0, 2));
  std::vector<std::string> done;
  manager->setBrightness(0.3, [&](bool ok) { done.push_back(ok ? "brightness" : "brightness failed"); });
  manager->setFlicker(2, [&](bool ok) { done.push_back(ok ? "flicker" : "flicker failed"); });
  manager->setVerticalFov(2, [&](bool ok) { done.push_back(ok ? "fov" : "fov failed"); });
  manager->getDoaFormat([&](DoaFormat d) { done.push_back(d == DoaFormat{0, true, 90} ? "doa" : "doa failed"); });
  RunQueues();
  // The background queue keeps the order of the calls, so the callbacks arrive in that order as
  // well.
  EXPECT_THAT(done, ElementsAre("brightness", "flicker", "fov", "doa"));
  EXPECT_EQ(camera->PuControlOf(0x02).cur, -26);
  EXPECT_EQ(camera->PuControlOf(0x05).cur, 2);
  EXPECT_EQ(camera->VerticalFov(), 2);
  bool mode = false;
  manager->setUpdateMode([&](bool ok) { mode = ok; });
  // Checked without running the queues, since this command calls back before it returns.
  EXPECT_TRUE(mode);
  EXPECT_THAT(camera->UpdateModeWrites(), ElementsAre(1));
}

}  // namespace
