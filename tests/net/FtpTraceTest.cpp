// What the FTP client traces: never a password (neither the FTP login nor
// the SOCKS login, in OnDisplay and in zrntool ftp --trace), and every
// change of its three state machines as old -> new; a refused connect never
// passes through the connected state.

#include <gtest/gtest.h>

#include <map>

#include "FtpTestSupport.h"

namespace {

constexpr char FtpPassword[] = "ftp-s3cret";
constexpr char SocksPassword[] = "socks-s3cret";

// The transitions traced for each machine ("FTP", "Control socket", ...):
// lines "! MACHINE OLD -> NEW".
std::map<std::string, std::vector<std::pair<std::string, std::string>>> TracedStates(
    const std::vector<std::string>& Trace) {
  static const char* const machines[] = {"FTP", "Control socket", "Data socket", "Control SOCKS",
                                         "Data SOCKS"};
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> out;
  for (const std::string& l : Trace) {
    for (const char* machine : machines) {
      const std::string head = std::string("! ") + machine + " ";
      if (l.rfind(head, 0) != 0) continue;
      const std::string rest = l.substr(head.size());
      const size_t arrow = rest.find(" -> ");
      if (arrow == std::string::npos || rest.find(' ') != arrow) continue;
      out[machine].emplace_back(rest.substr(0, arrow), rest.substr(arrow + 4));
    }
  }
  return out;
}

// Each machine's transitions follow on from each other, from Initial.
void ExpectChains(const std::vector<std::string>& Trace,
                  const std::map<std::string, std::string>& Initial) {
  for (const auto& [machine, steps] : TracedStates(Trace)) {
    SCOPED_TRACE(machine);
    std::string state = Initial.at(machine);
    for (const auto& [from, to] : steps) {
      EXPECT_EQ(from, state);
      EXPECT_NE(from, to);
      state = to;
    }
  }
}

const std::map<std::string, std::string> InitialStates = {{"FTP", "ftpsReady"},
                                                          {"Control socket", "wsClosed"},
                                                          {"Data socket", "wsClosed"},
                                                          {"Control SOCKS", "socksData"},
                                                          {"Data SOCKS", "socksData"}};

class FtpTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    std::filesystem::create_directories(FRoot / "pub");
    WriteFileBytes(FRoot / "pub/a.120", PatternBytes(20000, 5));
    const int port = FreePort();
    ASSERT_TRUE(
        FServer.Start({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                       std::to_string(port), "-d", FRoot.Path(), "-u", "mate", "-P", FtpPassword},
                      port));
    const int socksPort = FreePort();
    ASSERT_TRUE(FSocks.Start({"/usr/bin/microsocks", "-i", "127.0.0.1", "-p",
                              std::to_string(socksPort), "-u", "sock", "-P", SocksPassword},
                             socksPort));
  }

  TempDir FRoot, FOut;
  TPeerProcess FServer, FSocks;
};

}  // namespace

TEST_F(FtpTraceTest, NoPasswordAndEveryStateChangeInTheTrace) {
  for (bool socks : {false, true}) {
    SCOPED_TRACE(socks ? "through SOCKS 5 with a login" : "direct");
    TFtpTestSession s;
    s.Setup("127.0.0.1", FServer.PortText());
    s.Client.SetUserName("mate");
    s.Client.SetPassWord(FtpPassword);
    if (socks) {
      s.Client.SetConnectionType(ftpSocks5);
      s.Client.SetSocksServer("127.0.0.1");
      s.Client.SetSocksPort(FSocks.PortText());
      s.Client.SetSocksUserCode("sock");
      s.Client.SetSocksPassword(SocksPassword);
    }
    s.Client.SetPassive(true);
    int stateChanges = 0;
    s.Client.OnStateChange = [&](TCustomFtpCli*) { ++stateChanges; };
    ASSERT_EQ(s.Run([&] { s.Client.ConnectAsync(); }), 0) << s.Client.ErrorMessage();
    s.Client.SetHostFileName("/pub/a.120");
    s.Client.SetLocalFileName(FOut / "a.120");
    ASSERT_EQ(s.Run([&] { s.Client.GetAsync(); }), 0) << s.Client.ErrorMessage();
    ASSERT_EQ(s.Run([&] { s.Client.QuitAsync(); }), 0);

    for (const std::string& line : s.Trace) {
      EXPECT_EQ(line.find(FtpPassword), std::string::npos) << line;
      EXPECT_EQ(line.find(SocksPassword), std::string::npos) << line;
    }
    const auto& t = s.Trace;
    EXPECT_NE(std::find(t.begin(), t.end(), "> PASS ****"), t.end());
    // The login goes to the proxy once per connection: control and data.
    EXPECT_EQ(std::count(t.begin(), t.end(), "> SOCKS login sock PASS ****"), socks ? 2 : 0);

    ExpectChains(t, InitialStates);
    const auto states = TracedStates(t);
    EXPECT_EQ(int(states.at("FTP").size()), stateChanges);
    EXPECT_EQ(states.at("FTP").back().second, "ftpsReady");
    for (const char* socket : {"Control socket", "Data socket"}) {
      const auto& steps = states.at(socket);
      EXPECT_NE(std::find(steps.begin(), steps.end(),
                          std::make_pair(std::string("wsConnecting"), std::string("wsConnected"))),
                steps.end())
          << socket;
      EXPECT_EQ(steps.back().second, "wsClosed") << socket;
    }
    EXPECT_EQ(states.count("Control SOCKS"), socks ? 1u : 0u);
    if (socks) {
      const std::vector<std::pair<std::string, std::string>> negotiation = {
          {"socksData", "socksNegociateMethods"},
          {"socksNegociateMethods", "socksAuthenticate"},
          {"socksAuthenticate", "socksConnect"},
          {"socksConnect", "socksData"}};
      EXPECT_EQ(states.at("Control SOCKS"), negotiation);
      EXPECT_EQ(states.at("Data SOCKS"), negotiation);
    }
  }
}

// Refused at once, directly or by a SOCKS proxy that is not there: the
// control socket goes from connecting to closed.
TEST(FtpTrace, RefusedConnectNeverConnected) {
  TestApp();
  for (bool socks : {false, true}) {
    SCOPED_TRACE(socks ? "SOCKS proxy refused" : "server refused");
    TFtpTestSession s;
    s.Setup("127.0.0.1", std::to_string(FreePort()));
    if (socks) {
      s.Client.SetConnectionType(ftpSocks5);
      s.Client.SetSocksServer("127.0.0.1");
      s.Client.SetSocksPort(std::to_string(FreePort()));
    }
    EXPECT_EQ(s.Run([&] { s.Client.ConnectAsync(); }), 10061);
    ExpectChains(s.Trace, InitialStates);
    const std::vector<std::pair<std::string, std::string>> socket = {
        {"wsClosed", "wsOpened"}, {"wsOpened", "wsConnecting"}, {"wsConnecting", "wsClosed"}};
    EXPECT_EQ(TracedStates(s.Trace)["Control socket"], socket);
    EXPECT_FALSE(s.Client.Connected());
  }
}

TEST_F(FtpTraceTest, ZrnToolTraceAndErrorsShowNoPassword) {
  const std::string tool = std::string(std::getenv("ZARNAVIS_BUILD_DIR")) + "/tools/zrntool";
  const std::string url =
      "ftp://mate:" + std::string(FtpPassword) + "@127.0.0.1:" + FServer.PortText() + "/pub/a.120";
  const struct {
    const char* Case;
    std::string Args;
    int Status;
    const char* Shows;
  } rows[] = {
      {"fetch through SOCKS 5 with a login",
       "ftp get " + url + " " + (FOut / "a.120") + " --socks5 127.0.0.1:" + FSocks.PortText() +
           " --socks-user sock --socks-password " + SocksPassword + " --trace",
       0, "> SOCKS login sock PASS ****"},
      // A wrong password that holds the right one: neither may show.
      {"wrong password",
       "ftp get ftp://mate:" + std::string(FtpPassword) + "x@127.0.0.1:" + FServer.PortText() +
           "/pub/a.120 " + (FOut / "b") + " --trace",
       1, "> PASS ****"},
      // A usage error: status 2.
      {"not an ftp URL", "ftp list http://mate:" + std::string(FtpPassword) + "@127.0.0.1/", 2,
       "http://mate:****@127.0.0.1/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    std::string output;
    FILE* p = ::popen(("timeout 30 " + tool + " " + row.Args + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    EXPECT_EQ(WEXITSTATUS(::pclose(p)), row.Status) << output;
    EXPECT_NE(output.find(row.Shows), std::string::npos) << output;
    EXPECT_EQ(output.find(FtpPassword), std::string::npos) << output;
    EXPECT_EQ(output.find(SocksPassword), std::string::npos) << output;
  }
}
