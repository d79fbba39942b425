// Reading the values of a command's arguments. A refused value gets one line
// naming the argument, what was given and why ("--scale 0: out of range (1 to
// 1000000)"); the commands print it with their usage and exit with status 2.
// Text, NaN and infinities are never numbers here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A whole number (decimal) within [low, high].
bool ReadWholeArgument(const std::string& name, const char* text, int64_t low, int64_t high,
                       int64_t& value, std::string& error);
// A finite decimal number within [low, high].
bool ReadNumberArgument(const std::string& name, const char* text, double low, double high,
                        double& value, std::string& error);
// `count` numbers given as one text split at commas ("LON,LAT"), read in
// turn as longitude (-180 .. 180) and latitude (-90 .. 90) in degrees;
// `form` names the expected form in the message.
bool ReadDegreesList(const std::string& name, const char* text, size_t count, const char* form,
                     std::vector<double>& values, std::string& error);
// A longitude or a latitude in degrees given as an argument of its own.
bool ReadLongitudeArgument(const std::string& name, const char* text, double& value,
                           std::string& error);
bool ReadLatitudeArgument(const std::string& name, const char* text, double& value,
                          std::string& error);

// Prints "PROGRAM: WHY" and the usage lines on standard error; 2, the exit
// status of a bad argument.
int RefuseArguments(const char* program, const std::string& why, const std::string& usage);
