#pragma once
// A data folder of one test's own, in the temporary folder, with a template store over it:
//   TemplateDir d;  d.Write("a.json", R"({"name": "A"})");  auto a = d.Load("a.json");

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/assets/AssetStore.h"
#include "engine/assets/TemplateStore.h"

struct TemplateDir {
  TemplateDir() : root(MakeRoot()), previousAssetRoot(engine::AssetStore::DataRoot()), store(root.string()) {
    engine::AssetStore::SetDataRoot(root.string());
  }
  ~TemplateDir() {
    store.Clear();
    engine::AssetStore::SetDataRoot(previousAssetRoot);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  /// Writes a file; each write gets a modification time a second later than the one before,
  /// so a rewrite is seen however coarse the file system's clock is.
  void Write(const std::string& path, const std::string& text) {
    const std::filesystem::path file = root / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    static std::filesystem::file_time_type next = std::filesystem::file_time_type::clock::now();
    next += std::chrono::seconds(1);
    std::filesystem::last_write_time(file, next);
  }

  engine::TemplateResult Load(const std::string& path) {
    engine::TemplateResult r = store.Load(path);
    EXPECT_TRUE(r) << r.ErrorText();
    return r;
  }

  /// Loads `text` as the template "t.json" and expects it to fail; its errors.
  std::vector<engine::TemplateError> Errors(const std::string& text, const std::string& path = "t.json") {
    Write(path, text);
    engine::TemplateResult r = store.Load(path);
    EXPECT_FALSE(r) << "expected errors in " << text;
    return r.errors;
  }

  std::filesystem::path root;
  std::string previousAssetRoot;
  engine::TemplateStore store;

 private:
  static std::filesystem::path MakeRoot() {
    static std::atomic<int> counter{0};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hordeway-templates-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
};
