/*
 * Carries the update service's known failures across serialization and turns each into a sentence
 * for the user. Every pair of Serialiser and Deserialiser handles the TErreur part first and then
 * its own fields in one fixed order, so both sides must change together. GetMessage builds the
 * text on demand from those fields, so the sentence itself is not among the fields written here.
 * ClassesErreursSvcMaj lists the concrete classes.
 */
#include "framework/administration/ErreursSvcMaj.h"

#include <vector>

#include "framework/core/Format.h"
#include "framework/administration/EvenementsSvcMaj.h"

// No creation function is given, unlike the classes below: this shared base is not in the list of
// ClassesErreursSvcMaj either.
KV_CLASSE_IMPL(TSvcMajErreurChaine)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurVersionInexistante, &KvCreerObjet<TSvcMajErreurVersionInexistante>)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurVersionEnCours, &KvCreerObjet<TSvcMajErreurVersionEnCours>)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurFichierNonSigne, &KvCreerObjet<TSvcMajErreurFichierNonSigne>)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurInstallation, &KvCreerObjet<TSvcMajErreurInstallation>)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurConnecWinHttp, &KvCreerObjet<TSvcMajErreurConnecWinHttp>)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurPlaceDisqueInsuffisante, &KvCreerObjet<TSvcMajErreurPlaceDisqueInsuffisante>)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurTypeMimeNonValide, &KvCreerObjet<TSvcMajErreurTypeMimeNonValide>)
KV_CLASSE_IMPL_CREABLE(TSvcMajErreurSignature, &KvCreerObjet<TSvcMajErreurSignature>)

void TSvcMajErreurChaine::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The inherited part must go first, because Deserialiser reads it before the value.
  TErreur::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FValeur);
}

void TSvcMajErreurChaine::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // Reading the value before the inherited part would take the wrong data from the formatter.
  TErreur::Deserialiser(AFormateur, AFormat);
  FValeur = AFormateur->ReadString();
}

std::string TSvcMajErreurVersionInexistante::GetMessage()
{
  return Format(LoadResString(ErreursSvcMaj_RS_VersionInexistante_S), {Valeur()});
}
std::string TSvcMajErreurVersionEnCours::GetMessage()
{
  return Format(LoadResString(ErreursSvcMaj_RS_VersionEnCours_S), {Valeur()});
}
std::string TSvcMajErreurFichierNonSigne::GetMessage()
{
  return Format(LoadResString(ErreursSvcMaj_RS_FichierNonSigne_S), {Valeur()});
}
std::string TSvcMajErreurInstallation::GetMessage()
{
  return Format(LoadResString(ErreursSvcMaj_RS_Installation_S), {Valeur()});
}

void TSvcMajErreurConnecWinHttp::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur::Serialiser(AFormateur, AFormat);
  AFormateur->WriteInteger(FCodeErreur);
}

void TSvcMajErreurConnecWinHttp::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur::Deserialiser(AFormateur, AFormat);
  FCodeErreur = AFormateur->ReadInteger();
}

std::string TSvcMajErreurConnecWinHttp::GetMessage()
{
  // The wording is borrowed from the journal: a temporary event is built with the code, asked for
  // its text and released on return, so the error and the journal entry cannot drift apart.
  TRef<IEvenementJournal> e = NouveauRef<TEvenementErrConnecWinHttp>(FCodeErreur);
  return e->GetTexte();
}

void TSvcMajErreurPlaceDisqueInsuffisante::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur::Serialiser(AFormateur, AFormat);
  // Free space, then drive: the reader below depends on this order, since the two values have
  // different types.
  AFormateur->WriteInteger(FPlaceLibreMo);
  AFormateur->WriteString(FLecteur);
}

void TSvcMajErreurPlaceDisqueInsuffisante::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur::Deserialiser(AFormateur, AFormat);
  // Same order as the writer, integer before string.
  FPlaceLibreMo = AFormateur->ReadInteger();
  FLecteur = AFormateur->ReadString();
}

std::string TSvcMajErreurPlaceDisqueInsuffisante::GetMessage()
{
  // The drive comes first in the text although the space comes first on the wire.
  return Format(LoadResString(ErreursSvcMaj_RS_PlaceDisqueInsuffisante_SD), {FLecteur, FPlaceLibreMo});
}

void TSvcMajErreurTypeMimeNonValide::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur::Serialiser(AFormateur, AFormat);
  // Both fields are strings, so swapping them on one side only would exchange type and content
  // without any read failing.
  AFormateur->WriteString(FTypeMime);
  AFormateur->WriteString(FContenu);
}

void TSvcMajErreurTypeMimeNonValide::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur::Deserialiser(AFormateur, AFormat);
  FTypeMime = AFormateur->ReadString();
  FContenu = AFormateur->ReadString();
}

std::string TSvcMajErreurTypeMimeNonValide::GetMessage()
{
  // Only the type is shown; the content stays available through GetContenu.
  return Format(LoadResString(ErreursSvcMaj_RS_TypeMimeNonValide_S), {FTypeMime});
}

std::string TSvcMajErreurSignature::GetMessage() { return LoadResString(ErreursSvcMaj_RS_Signature); }

std::span<const TClass> ClassesErreursSvcMaj()
{
  // Built once, on the first call, and static so that the returned span stays valid after the
  // function ends.
  static const std::vector<TClass> classes = {
      TSvcMajErreurVersionInexistante::ClasseStatique(),   TSvcMajErreurConnecWinHttp::ClasseStatique(),
      TSvcMajErreurInstallation::ClasseStatique(),         TSvcMajErreurVersionEnCours::ClasseStatique(),
      TSvcMajErreurTypeMimeNonValide::ClasseStatique(),    TSvcMajErreurFichierNonSigne::ClasseStatique(),
      TSvcMajErreurPlaceDisqueInsuffisante::ClasseStatique(), TSvcMajErreurSignature::ClasseStatique()};
  return classes;
}
