/*
 * Answers the three root queries from folders fixed at construction, so the places PathResolver
 * builds on them can be tested without any environment. SystemConfigRoots() is not overridden, so
 * the search covers the one system folder, or none when it is empty.
 */
#pragma once

#include <filesystem>

#include "paths/PathResolver.h"

// Test double: the three roots are given folders (an empty one reads as unresolved).
class FixedPathResolver : public PathResolver {
 public:
  FixedPathResolver(std::filesystem::path systemConfig, std::filesystem::path userConfig,
                    std::filesystem::path userState)
      : system_(std::move(systemConfig)), config_(std::move(userConfig)), state_(std::move(userState)) {}

  ResolvedPath SystemConfigRoot() const override { return Root(system_); }
  ResolvedPath UserConfigRoot() const override { return Root(config_); }
  ResolvedPath UserStateRoot() const override { return Root(state_); }

 private:
  static ResolvedPath Root(const std::filesystem::path& path) {
    if (path.empty()) return {{}, "no folder given"};
    return {path, {}};
  }

  std::filesystem::path system_, config_, state_;
};
