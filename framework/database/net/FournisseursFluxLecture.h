// What a base reads from: a provider puts, for the time of a read, an open file over a
// prepared stream in place of the base file's own, and puts the previous one back
// afterwards (the temporary one is freed then). Main-thread objects.
#pragma once

#include <memory>

#include "framework/database/net/FichierNetBase.h"

KV_RESOURCESTRING(FournisseursFluxLecture_RS_FichierNonVerrouille_S, "Fichier %s non verrouillé")
KV_RESOURCESTRING(FournisseursFluxLecture_RS_CopieIncomplete_S, "Copie incomplète du fichier %s")

class IFournisseurFluxLecture : public virtual IInterface
{
public:
  KV_INTERFACE("{F2A4C7E1-3B86-4D05-9E1A-67C0D8B5F293}")
  virtual void Installer(IFichierNetBase* AFichier) = 0;
  virtual void Restaurer(IFichierNetBase* AFichier) = 0;
};

class TFournisseurFluxLecture : public TObjetInterfacable, public virtual IFournisseurFluxLecture
{
  KV_CLASSE(TFournisseurFluxLecture, TObjetInterfacable)
  KV_INTERFACES(IFournisseurFluxLecture)
  TFournisseurFluxLecture() : TObjetInterfacable(true) {}
  ~TFournisseurFluxLecture() override;
  void Installer(IFichierNetBase* AFichier) override;
  // Nothing when nothing was installed.
  void Restaurer(IFichierNetBase* AFichier) override;

protected:
  // The open file to read from; the file will own it.
  virtual TFichierReseau* CreerFichierLecture(IFichierNetBase* AFichier) = 0;

private:
  TFichierReseau* FPrecedent = nullptr;  // owned while installed
  bool FInstalle = false;
};

// A memory copy of the whole locked file.
class TFournisseurFluxLectureFichiersVerrouilles : public TFournisseurFluxLecture
{
  KV_CLASSE(TFournisseurFluxLectureFichiersVerrouilles, TFournisseurFluxLecture)

protected:
  TFichierReseau* CreerFichierLecture(IFichierNetBase* AFichier) override;
};

// The block a source formatter holds as an Int32 size followed by the bytes.
class TFournisseurFluxLectureFluxAgglomere : public TFournisseurFluxLecture
{
  KV_CLASSE(TFournisseurFluxLectureFluxAgglomere, TFournisseurFluxLecture)
  explicit TFournisseurFluxLectureFluxAgglomere(IFormatter* ASource) : FSource(ASource) {}

protected:
  TFichierReseau* CreerFichierLecture(IFichierNetBase* AFichier) override;

private:
  IFormatter* FSource;  // borrowed for the read
};

// The source formatter's own stream, read in place.
class TFournisseurFluxLectureFluxMemoireBrut : public TFournisseurFluxLecture
{
  KV_CLASSE(TFournisseurFluxLectureFluxMemoireBrut, TFournisseurFluxLecture)
  explicit TFournisseurFluxLectureFluxMemoireBrut(IFormatter* ASource) : FSource(ASource) {}

protected:
  TFichierReseau* CreerFichierLecture(IFichierNetBase* AFichier) override;

private:
  IFormatter* FSource;
};
