// Typed failures of reading and writing bases, one family rooted in EExceptionNet.
// Each carries a result whose message is the exception's message; most are
// serialisable, so a failure on the relay reaches the console as the same class
// with the same data.
#pragma once

#include <string>

#include "framework/core/ArretCommunication.h"
#include "framework/core/Resultat.h"
#include "framework/core/TypeInfo.h"


// Ordinals are stored: the unnamed ones keep their numbers free.
KV_ENUM(TypeCauseAbandonLecture, std::int32_t, PasDErreur, CauseReservee1, CauseReservee2, VersionUlterieure,
        CauseReservee4, CauseReservee5, CauseReservee6, CauseReservee7, CauseReservee8, ResterSilencieux,
        CausePreRenseignee, CauseReservee11, CauseReservee12, ErreurInconnue)

KV_RESOURCESTRING(ExceptionsNet_RS_TitreLectureImpossible, "Lecture de la base impossible")
KV_RESOURCESTRING(ExceptionsNet_RS_MessageLectureImpossible, "Lecture de ce fichier de données impossible !")
KV_RESOURCESTRING(ExceptionsNet_RS_TitreMajConsultation_S, "Mettez à jour votre version de consultation de %s !")
KV_RESOURCESTRING(ExceptionsNet_RS_TitreMaj_S, "Mettez à jour %s !")
KV_RESOURCESTRING(ExceptionsNet_RS_MessageVersionUlterieure,
                  "Pour pouvoir ouvrir cette base, vous devez installer la dernière version de")
KV_RESOURCESTRING(ExceptionsNet_RS_MenuAssistance, "Assistance")
KV_RESOURCESTRING(ExceptionsNet_RS_MenuMiseAJour, "Mise à jour...")

class EExceptionNet : public EResultat
{
  // Adds no member of its own beyond the macro's, so its use is as the one type a handler can name
  // to take the whole family.
  KV_EXCEPTION(EExceptionNet, EResultat)
};

// Classes made this way differ by type alone, which is what handlers and the name-based
// registration rely on. P must be complete at the point of use, so a parent has to stand before
// its children in the list.
#define KV_EXCEPTION_NET(C, P) \
  class C : public P           \
  {                            \
    KV_EXCEPTION(C, P)         \
  };

// Two classes below derive from EExceptionEcritureFichier instead of the root: the physical-write
// failure and the disk-not-ready failure. A handler for the parent takes them too, so a handler
// for either must come before it.
KV_EXCEPTION_NET(EExceptionAbandonUtilisateur, EExceptionNet)
KV_EXCEPTION_NET(EExceptionDeserializationNetDonnee, EExceptionNet)
KV_EXCEPTION_NET(EExceptionLectureStream, EExceptionNet)
KV_EXCEPTION_NET(EExceptionLectureFichier, EExceptionNet)
KV_EXCEPTION_NET(EExceptionFormatFichierInconnu, EExceptionNet)
KV_EXCEPTION_NET(EExceptionFichierManquant, EExceptionNet)
KV_EXCEPTION_NET(EExceptionLectureCommandesSurConversion, EExceptionNet)
KV_EXCEPTION_NET(EExceptionLectureConflitCommandeCreationArticleInitial, EExceptionNet)
KV_EXCEPTION_NET(EExceptionAbandonEcriture, EExceptionNet)
KV_EXCEPTION_NET(EExceptionSerializationNetDonnee, EExceptionNet)
KV_EXCEPTION_NET(EExceptionEcritureFichier, EExceptionNet)
KV_EXCEPTION_NET(EExceptionEcritureFichierPhysique, EExceptionEcritureFichier)
KV_EXCEPTION_NET(EExceptionEcritureDisqueNonPret, EExceptionEcritureFichier)
KV_EXCEPTION_NET(EExceptionEcritureCommande, EExceptionNet)
KV_EXCEPTION_NET(EExceptionSerialisationArticle, EExceptionNet)
KV_EXCEPTION_NET(EExceptionDeserialisationArticle, EExceptionNet)
KV_EXCEPTION_NET(EExceptionVerrouillageFichier, EExceptionNet)
KV_EXCEPTION_NET(EExceptionControlePostLecture, EExceptionNet)
KV_EXCEPTION_NET(EExceptionControlePreEcriture, EExceptionNet)

class EExceptionAbandonLecture : public EExceptionNet
{
  // The constructor passes the error to the base and keeps the cause; the title stays empty until
  // SetTitre, DeterminerMessageEtTitreSelonCause or Deserialiser fills it.
  KV_EXCEPTION(EExceptionAbandonLecture, EExceptionNet)
  EExceptionAbandonLecture(TypeCauseAbandonLecture ACause, TRef<IResultat> AErreur)
      : EExceptionNet(std::move(AErreur)), FCause(ACause)
  {
  }
  // Title and message from the cause.
  virtual void DeterminerMessageEtTitreSelonCause();

  // Fixed at construction and replaced only by Deserialiser; working out the message does not
  // alter it.
  TypeCauseAbandonLecture Cause() const { return FCause; }
  // Refers to the member itself, so it must not outlive the exception, and a later SetTitre
  // changes what it shows.
  const std::string& Titre() const { return FTitre; }
  // A title set here survives DeterminerMessageEtTitreSelonCause only with ResterSilencieux, or
  // with CausePreRenseignee and a non-empty message. The later-version subclass replaces it in
  // each case.
  void SetTitre(std::string ATitre) { FTitre = std::move(ATitre); }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Replaces the placeholder cause given by the factory as well as the title.
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  // The default serves constructors that receive no cause. Values follow the declared positions,
  // for example VersionUlterieure is 3 and ResterSilencieux is 9, so a new cause should take over
  // a reserved name, not be inserted between two others.
  TypeCauseAbandonLecture FCause = PasDErreur;
  // Kept apart from the message, which lives in the base class, and therefore serialised
  // separately.
  std::string FTitre;
};

// The facts from which the later-version title and message are composed. They travel with the
// exception, so the receiving side can compose the texts again itself.
struct TInfosVersionUlterieure
{
  // Used in the message only when CommandeMAJ is false.
  std::string URLSiteWeb;
  // True makes the message point to the update menu instead of the web site.
  bool CommandeMAJ = false;
  // Chooses between the title for the consultation edition and the ordinary one.
  bool EnConsult = false;
  // Goes into the title, not into the message.
  std::string NomProduit;
  // Appended to the message after a space, so it completes a sentence that ends in "de".
  std::string VersionLue;
};

// Sets the cause itself: callers give only the details and the error, and cannot build one with
// another cause.
class EExceptionAbandonLectureVersionUlterieure : public EExceptionAbandonLecture
{
  KV_EXCEPTION(EExceptionAbandonLectureVersionUlterieure, EExceptionAbandonLecture)
  EExceptionAbandonLectureVersionUlterieure(TInfosVersionUlterieure AInfos, TRef<IResultat> AErreur)
      : EExceptionAbandonLecture(VersionUlterieure, std::move(AErreur)), FInfos(std::move(AInfos))
  {
  }
  void DeterminerMessageEtTitreSelonCause() override;
  // Read-only view of the details, valid as long as the exception lives.
  const TInfosVersionUlterieure& Infos() const { return FInfos; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Reads the base part first, then each field of FInfos in the order written.
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  TInfosVersionUlterieure FInfos;
};

// Carries one extra datum, the backup file name, so that the handler knows which file is concerned
// without parsing the message.
class EExceptionAbandonPourRecuperationBackup : public EExceptionNet
{
  KV_EXCEPTION(EExceptionAbandonPourRecuperationBackup, EExceptionNet)
  EExceptionAbandonPourRecuperationBackup(std::string ANomFichierBackup, TRef<IResultat> AErreur)
      : EExceptionNet(std::move(AErreur)), FNomFichierBackup(std::move(ANomFichierBackup))
  {
  }
  // Empty in an instance fresh from the factory, before Deserialiser has run.
  const std::string& NomFichierBackup() const { return FNomFichierBackup; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  std::string FNomFichierBackup;
};

// The communication must stop: recognised through IArretCommunicationNecessaire.
#define KV_EXCEPTION_ARRET(C)                                                        \
  class C : public EExceptionNet, public virtual IArretCommunicationNecessaire       \
  {                                                                                  \
    KV_EXCEPTION(C, EExceptionNet)                                                   \
    bool TryGetInterface(const TGUID& AIID, void** AObj) override                    \
    {                                                                                \
      if (AIID == IArretCommunicationNecessaire::IID)                                \
      {                                                                              \
        *AObj = static_cast<IArretCommunicationNecessaire*>(this);                   \
        return true;                                                                 \
      }                                                                              \
      return EExceptionNet::TryGetInterface(AIID, AObj);                             \
    }                                                                                \
  };

// TryGetInterface answers for the stop interface and passes other identifiers on to EExceptionNet.
// The static_cast to the interface is needed because its subobject does not lie at the object's
// own address: storing plain this in the void* would hand the caller a wrong pointer.
KV_EXCEPTION_ARRET(EExceptionArretServeurNecessaire)
KV_EXCEPTION_ARRET(EExceptionArretClientNecessaire)

// The result carrying one error of that message.
TRef<IResultat> ErreurNet(const std::string& AMessage);
