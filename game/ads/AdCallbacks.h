#pragma once
// How ad results reach the game.

#include <functional>
#include <string>

/// (true, message) when the player earned the reward, (false, message) when the ad failed;
/// callers show the message only on failure.
using RewardedResult = std::function<void(bool success, const std::string& message)>;
/// Runs once per interstitial request: when the ad closes or fails, or at once without an ad.
using InterstitialCompletion = std::function<void()>;
