// zrntool ftp list/get: exit status, error report and option placement.

#include <gtest/gtest.h>

#include <cstdio>

#include "FtpTestSupport.h"

namespace {

struct TToolResult {
  int Status = -1;
  std::string Output;  // standard output and standard error together
};

TToolResult RunTool(const std::string& Args) {
  const char* build = std::getenv("ZARNAVIS_BUILD_DIR");
  const std::string cmd =
      "timeout 30 " + std::string(build ? build : ".") + "/tools/zrntool " + Args + " 2>&1";
  TToolResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
  r.Status = WEXITSTATUS(::pclose(p));
  return r;
}

}  // namespace

TEST(ZrnToolFtp, ListGetAndErrors) {
  TempDir root;
  TempDir out;
  std::filesystem::create_directories(root / "pub");
  WriteFileBytes(root / "pub/x.120", PatternBytes(10000, 9));
  TPeerProcess server;
  const int port = FreePort();
  ASSERT_TRUE(server.Start({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                            std::to_string(port), "-d", root.Path(), "-u", "mate", "-P", "p%w"},
                           port));
  const std::string base = "ftp://mate:p%25w@127.0.0.1:" + std::to_string(port);
  const TToolResult list = RunTool("ftp list " + base + "/pub");
  EXPECT_EQ(list.Status, 0) << list.Output;
  EXPECT_NE(list.Output.find(" x.120"), std::string::npos);
  const TToolResult get = RunTool("ftp get --active " + base + "/pub/x.120 " + (out / "x.120") +
                                  " --timeout 10 --trace");
  EXPECT_EQ(get.Status, 0) << get.Output;
  EXPECT_EQ(ReadFileBytes(out / "x.120"), PatternBytes(10000, 9));
  EXPECT_NE(get.Output.find("> PORT 127,0,0,1,"), std::string::npos);
  const TToolResult missing = RunTool("ftp get " + base + "/pub/none " + (out / "none"));
  EXPECT_NE(missing.Status, 0);
  EXPECT_NE(missing.Output.find("error 550: 550 "), std::string::npos) << missing.Output;
  const TToolResult refused =
      RunTool("ftp list ftp://127.0.0.1:" + std::to_string(FreePort()) + "/");
  EXPECT_NE(refused.Status, 0);
  EXPECT_NE(refused.Output.find("error 10061: 500 Connection refused (Winsock error #10061)"),
            std::string::npos)
      << refused.Output;
}
