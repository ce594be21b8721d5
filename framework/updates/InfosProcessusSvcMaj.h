// What the update service is told of the running process, read from /proc: executable,
// command line, current folder, the systemd unit when run as a service. A local
// copy started on behalf of a program on a network drive speaks for that program: its
// path, in the share's form, and its command line.
#pragma once

#include <string>

struct TInfosProcessusSvcMaj
{
  std::string NomExecutable;    // the program file's full path
  std::string LigneDeCommande;  // the arguments as one line, those with blanks or quotes quoted
  std::string CheminDemarrage;  // the current folder
};

TInfosProcessusSvcMaj LireInfosProcessusSvcMaj();

// The path in its network share's form ("//serveur/partage/dossier/ponteral") when it
// lies on a network file system (SMB, NFS, NCP, AFS) of the mount table given as
// /proc/<pid>/mountinfo text; else the path unchanged.
std::string CheminUncDepuisMontages(const std::string& AChemin, const std::string& ATexteMountinfo);
// The same against this process's mount table.
std::string CheminUnc(const std::string& AChemin);
// The executable the user started: the program on the network drive, in the share's
// form, for a local copy started on its behalf; else the running executable.
std::string ExecutableLance();

// The arguments of a NUL-separated command line as one line.
std::string LigneDeCommandeDepuisArguments(const std::string& AArgumentsSepares);
// The systemd unit ("ponteral.service") in a /proc/<pid>/cgroup text; empty when the
// process runs in no service's unit.
std::string UniteSystemdDepuisCGroup(const std::string& ATexteCGroup);
// The unit of the running process.
std::string UniteSystemdCourante();
