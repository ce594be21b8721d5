// What the update service is told of the running process, read from /proc.
#pragma once

#include <string>

struct TInfosProcessusSvcMaj
{
  std::string NomExecutable;    // the program file's full path
  std::string LigneDeCommande;  // the arguments as one line, those with blanks or quotes quoted
  std::string CheminDemarrage;  // the current folder
};

TInfosProcessusSvcMaj LireInfosProcessusSvcMaj();

// The arguments of a NUL-separated command line as one line.
std::string LigneDeCommandeDepuisArguments(const std::string& AArgumentsSepares);
// The systemd unit ("ponteral.service") in a /proc/<pid>/cgroup text; empty when the
// process runs in no service's unit.
std::string UniteSystemdDepuisCGroup(const std::string& ATexteCGroup);
// The unit of the running process.
std::string UniteSystemdCourante();
