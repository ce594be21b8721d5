/*
 * Makes the database exception classes creatable by the type system and carries their extra state
 * through a formatter. Each class is registered with a factory that builds an instance around an
 * empty result; Deserialiser can then fill it, base class first, in the order Serialiser wrote.
 * The abandoned-read classes also hold a title, which DeterminerMessageEtTitreSelonCause sets
 * together with the message; their constructors do not call it, so whoever raises the exception
 * must.
 */
#include "framework/database/ExceptionsNet.h"

namespace
{
// One template serves the classes whose constructor accepts a lone result. The instance starts
// with an empty reference, and the bool that the factory signature requires is ignored.
template <class C>
TObject* CreerExceptionNet(bool)
{
  return new C(TRef<IResultat>());
}
// Variant for a constructor that takes a cause first. PasDErreur only fills the argument:
// Deserialiser overwrites it with the cause it reads.
template <class C>
TObject* CreerAbandonLecture(bool)
{
  return new C(PasDErreur, TRef<IResultat>());
}
}  // namespace

// Ties a class to its own instantiation of CreerExceptionNet. A class that needs further
// constructor arguments cannot use it and gets a dedicated factory, as the last three do.
#define KV_IMPL_NET(C) KV_CLASSE_IMPL_CREABLE(C, &CreerExceptionNet<C>)
KV_IMPL_NET(EExceptionNet)
KV_IMPL_NET(EExceptionAbandonUtilisateur)
KV_IMPL_NET(EExceptionDeserializationNetDonnee)
KV_IMPL_NET(EExceptionLectureStream)
KV_IMPL_NET(EExceptionLectureFichier)
KV_IMPL_NET(EExceptionFormatFichierInconnu)
KV_IMPL_NET(EExceptionFichierManquant)
KV_IMPL_NET(EExceptionLectureCommandesSurConversion)
KV_IMPL_NET(EExceptionLectureConflitCommandeCreationArticleInitial)
KV_IMPL_NET(EExceptionAbandonEcriture)
KV_IMPL_NET(EExceptionSerializationNetDonnee)
KV_IMPL_NET(EExceptionEcritureFichier)
KV_IMPL_NET(EExceptionEcritureFichierPhysique)
KV_IMPL_NET(EExceptionEcritureDisqueNonPret)
KV_IMPL_NET(EExceptionEcritureCommande)
KV_IMPL_NET(EExceptionSerialisationArticle)
KV_IMPL_NET(EExceptionDeserialisationArticle)
KV_IMPL_NET(EExceptionVerrouillageFichier)
KV_IMPL_NET(EExceptionControlePostLecture)
KV_IMPL_NET(EExceptionControlePreEcriture)
KV_IMPL_NET(EExceptionArretServeurNecessaire)
KV_IMPL_NET(EExceptionArretClientNecessaire)
KV_CLASSE_IMPL_CREABLE(EExceptionAbandonLecture, &CreerAbandonLecture<EExceptionAbandonLecture>)
KV_CLASSE_IMPL_CREABLE(EExceptionAbandonLectureVersionUlterieure, [](bool) -> TObject* {
  // The details start empty with both flags false, while the base constructor already sets the
  // cause to VersionUlterieure.
  return new EExceptionAbandonLectureVersionUlterieure(TInfosVersionUlterieure{}, TRef<IResultat>());
})
KV_CLASSE_IMPL_CREABLE(EExceptionAbandonPourRecuperationBackup, [](bool) -> TObject* {
  // The backup name stays empty until Deserialiser reads it.
  return new EExceptionAbandonPourRecuperationBackup(std::string(), TRef<IResultat>());
})

// Written and read by name; the other classes are raised locally only.
KV_DECLARER_META_INFO(EExceptionArretServeurNecessaire)
KV_DECLARER_META_INFO(EExceptionArretClientNecessaire)
KV_DECLARER_META_INFO(EExceptionNet)
KV_DECLARER_META_INFO(EExceptionAbandonUtilisateur)
KV_DECLARER_META_INFO(EExceptionLectureStream)
KV_DECLARER_META_INFO(EExceptionLectureFichier)
KV_DECLARER_META_INFO(EExceptionFormatFichierInconnu)
KV_DECLARER_META_INFO(EExceptionFichierManquant)
KV_DECLARER_META_INFO(EExceptionAbandonLecture)
KV_DECLARER_META_INFO(EExceptionAbandonLectureVersionUlterieure)
KV_DECLARER_META_INFO(EExceptionAbandonEcriture)
KV_DECLARER_META_INFO(EExceptionEcritureFichier)
KV_DECLARER_META_INFO(EExceptionEcritureFichierPhysique)
KV_DECLARER_META_INFO(EExceptionEcritureDisqueNonPret)
KV_DECLARER_META_INFO(EExceptionVerrouillageFichier)
KV_DECLARER_META_INFO(EExceptionControlePostLecture)
KV_DECLARER_META_INFO(EExceptionControlePreEcriture)
KV_DECLARER_META_INFO(EExceptionAbandonPourRecuperationBackup)

TRef<IResultat> ErreurNet(const std::string& AMessage) { return NouveauRef<TErreur>(AMessage); }

// Causes other than the two tested first, PasDErreur included, get the generic title and message,
// replacing what was there.
void EExceptionAbandonLecture::DeterminerMessageEtTitreSelonCause()
{
  if (FCause == ResterSilencieux) return;
  // A prepared message is kept along with its title. With CausePreRenseignee and an empty message
  // the code falls through, so the user still gets a text.
  if (FCause == CausePreRenseignee && !FMessage.empty()) return;
  FTitre = LoadResString(ExceptionsNet_RS_TitreLectureImpossible);
  FMessage = LoadResString(ExceptionsNet_RS_MessageLectureImpossible);
}

// Does not look at FCause, so the silent and pre-filled exits of the base method do not apply
// here.
void EExceptionAbandonLectureVersionUlterieure::DeterminerMessageEtTitreSelonCause()
{
  // Both titles have one %s for the product: with NomProduit "Abc" and EnConsult false the title
  // is "Mettez à jour Abc !".
  FTitre = Format(LoadResString(FInfos.EnConsult ? ExceptionsNet_RS_TitreMajConsultation_S : ExceptionsNet_RS_TitreMaj_S),
                  {FInfos.NomProduit});
  FMessage = LoadResString(ExceptionsNet_RS_MessageVersionUlterieure) + " " + FInfos.VersionLue;
  // With an update command the message ends in the menu path, " (Assistance > Mise à jour...)".
  // Otherwise it ends in an HTML link, where %0:s uses the same address as target and as visible
  // text.
  if (FInfos.CommandeMAJ)
    FMessage += Format(" (%s > %s)", {LoadResString(ExceptionsNet_RS_MenuAssistance), LoadResString(ExceptionsNet_RS_MenuMiseAJour)});
  else
    FMessage += Format(" (<a href=\"%0:s\">%0:s</a>)", {FInfos.URLSiteWeb});
}

void EExceptionAbandonLecture::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionNet::Serialiser(AFormateur, AFormat);
  // Cause, then title, after the base fields: Deserialiser reads by position, so both methods must
  // change together.
  AFormateur->GetMethodesParametrees()->Ecrire(FCause);
  AFormateur->WriteString(FTitre);
}

void EExceptionAbandonLecture::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionNet::Deserialiser(AFormateur, AFormat);
  // The type is spelled out because no argument lets the compiler deduce it.
  FCause = AFormateur->GetMethodesParametrees()->Lire<TypeCauseAbandonLecture>();
  FTitre = AFormateur->ReadString();
}

void EExceptionAbandonLectureVersionUlterieure::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionAbandonLecture::Serialiser(AFormateur, AFormat);
  // No field name is passed, so order and type are the whole contract with Deserialiser: string,
  // two booleans, two strings.
  AFormateur->WriteString(FInfos.URLSiteWeb);
  AFormateur->WriteBoolean(FInfos.CommandeMAJ);
  AFormateur->WriteBoolean(FInfos.EnConsult);
  AFormateur->WriteString(FInfos.NomProduit);
  AFormateur->WriteString(FInfos.VersionLue);
}

void EExceptionAbandonLectureVersionUlterieure::Deserialiser(IFormatter* AFormateur,
                                                            TypeClasseFormatSerialisation AFormat)
{
  EExceptionAbandonLecture::Deserialiser(AFormateur, AFormat);
  FInfos.URLSiteWeb = AFormateur->ReadString();
  // CommandeMAJ comes before EnConsult. Swapping these two reads would raise no error, since both
  // are booleans, but would give the wrong title and the wrong ending.
  FInfos.CommandeMAJ = AFormateur->ReadBoolean();
  FInfos.EnConsult = AFormateur->ReadBoolean();
  FInfos.NomProduit = AFormateur->ReadString();
  FInfos.VersionLue = AFormateur->ReadString();
}

// The backup file name crosses with the exception, after the result.
void EExceptionAbandonPourRecuperationBackup::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionNet::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FNomFichierBackup);
}

void EExceptionAbandonPourRecuperationBackup::Deserialiser(IFormatter* AFormateur,
                                                          TypeClasseFormatSerialisation AFormat)
{
  EExceptionNet::Deserialiser(AFormateur, AFormat);
  FNomFichierBackup = AFormateur->ReadString();
}
