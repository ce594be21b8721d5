// Another process holding a base file open under a sharing lock, for the tests of the
// file's opening modes.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "framework/database/net/FichierReseau.h"

namespace
{
// Holds AChemin open in AMode in a child process for the guard's lifetime.
class TDetenteurFichier
{
public:
  TDetenteurFichier(const std::string& AChemin, TypeModeOuvertureFichier AMode)
  {
    int versParent[2], versEnfant[2];
    EXPECT_EQ(::pipe(versParent), 0);
    EXPECT_EQ(::pipe(versEnfant), 0);
    // Nothing is allocated in the child: another thread may have held the allocator's lock at the fork.
    const char* chemin = AChemin.c_str();
    const int acces = AMode == GOF_LectureSeule || AMode == GOF_LectureSeuleExclusive ? O_RDONLY : O_RDWR;
    FPid = ::fork();
    if (FPid == 0)
    {
      ::close(versParent[0]);
      ::close(versEnfant[1]);
      const int fd = ::open(chemin, acces);
      char ok = fd >= 0 && VerrouillerSelonMode(fd, AMode) ? 1 : 0;
      (void)!::write(versParent[1], &ok, 1);
      (void)!::read(versEnfant[0], &ok, 1);
      ::_exit(0);
    }
    ::close(versParent[1]);
    ::close(versEnfant[0]);
    FVersEnfant = versEnfant[1];
    char ok = 0;
    EXPECT_EQ(::read(versParent[0], &ok, 1), 1);
    EXPECT_EQ(ok, 1);
    ::close(versParent[0]);
  }
  ~TDetenteurFichier()
  {
    char fin = 0;
    (void)!::write(FVersEnfant, &fin, 1);
    ::close(FVersEnfant);
    int statut;
    ::waitpid(FPid, &statut, 0);
  }
  TDetenteurFichier(const TDetenteurFichier&) = delete;
  TDetenteurFichier& operator=(const TDetenteurFichier&) = delete;

private:
  pid_t FPid;
  int FVersEnfant;
};
}  // namespace
