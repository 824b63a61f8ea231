/*
 * Fixes the integer id of each Configuration dialog control, so that the model's switch statements
 * and the widget code agree on which control is meant.
 */
#pragma once

// Control ids of the Configuration dialog, shared by its rules and its widgets.
namespace ConfigurationIds {
constexpr int kAutonomousCheck = 165;
constexpr int kAutonomousTime = 163;
constexpr int kTeleopCheck = 167;
constexpr int kTeleopTime = 164;
constexpr int kPauseCheck = 166;
constexpr int kWarningCheck = 244;
constexpr int kWarningTime = 243;
constexpr int kPassword = 236;
constexpr int kConfirm = 237;
constexpr int kScoringPassword = 247;
constexpr int kScoringConfirm = 248;
constexpr int kPasswordNote = 249;
constexpr int kVersion = 169;
constexpr int kOkColour = 212;
constexpr int kCautionColour = 206;
constexpr int kErrorColour = 207;
constexpr int kRedColour = 213;
constexpr int kBlueColour = 216;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kDefaults = 240;
constexpr int kReadConfig = 241;
constexpr int kStatus = 246;
constexpr int kUploadTelemetry = 250;

// The five colour buttons, in the order of ConfigurationModel's custom-colour slots 0-4 and of
// kDefaultColours.
constexpr int kColourButtons[] = {kOkColour, kCautionColour, kErrorColour, kRedColour, kBlueColour};
}
