// The results of mails sent by an administered server, as they cross the administration
// channel: a batch's counts (TResultatEnvoiMailServeur) and one sending
// (TResultatEnvoiCourrier), which is also an event of the server's mail journal, with its
// XML form and an HTML report. The failed recipients are a sorted set without duplicates.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "console/mail/I_ResultatEnvoiCourrierServeur.h"
#include "framework/application/I_EvenementJournal.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/Resultat.h"

// Two classes carry the outcome of a sending as a success count, a failure count and a set of
// failed addresses, and both call it an error once one mail has failed. The second adds the user
// concerned and can go to XML as well as through a formatter. An instance is built with its
// values, or built empty and then filled by reading it back. The texts come in singular, plural
// and partial variants; %0:d and %1:d are positional, so a translation may change their order.
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_AucunEnvoi, "Aucun e-mail n'a été envoyé")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_UnSucces, "Le courrier électronique a été envoyé avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_NSucces_D, "Les %d courriers électroniques ont été envoyés avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_UnEchec, "L'e-mail n'a pas pu être envoyé.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_NEchecs_D, "Aucun e-mail n'a été envoyé (0/%d).")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_UnSuccesSurN_D, "Un courrier électronique sur %d a été envoyé avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_SuccesPartiel_DD,
                  "%0:d courriers électroniques sur %1:d ont été envoyés avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_UnEchecSurN_D, "Un courrier électronique sur %d n'a pas pu être envoyé.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_EchecPartiel_DD, "Certains e-mails n'ont pas été envoyés : %0:d/%1:d.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_UnSuccesServeur, "Le courrier électronique a été envoyé au serveur avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_NSuccesServeur_D,
                  "Les %d courriers électroniques ont été envoyés au serveur avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_UnSuccesSurNServeur_D,
                  "Un courrier électronique sur %d a été envoyé au serveur avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_SuccesPartielServeur_DD,
                  "%0:d courriers électroniques sur %1:d ont été envoyés au serveur avec succès.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_EchecPartielServeur_DD,
                  "%0:d courriers électroniques sur %1:d n'ont pas pu être envoyés.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_UnDestinataire_S, "Le destinataire concerné est %s.")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_Destinataires, "Les destinataires concernés sont :")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_TitreEchec, "L'envoi a échoué")
KV_RESOURCESTRING(ResultatEnvoiMailServeur_RS_TitreTermine, "L'envoi est terminé")

using TypeDestinatairesEnEchec = std::set<std::string>;

// There are no setters: the values come from the constructor or from Deserialiser, and callers can
// only read them afterwards.
class TResultatEnvoiMailServeur : public TResultat
{
  KV_CLASSE(TResultatEnvoiMailServeur, TResultat)
  explicit TResultatEnvoiMailServeur(TArgCompte AArg = {true}) : TResultat(AArg) {}
  // The set is taken by value, so a caller can move a large one in. The two counts have the same
  // type: swapping them compiles and turns a success into a failure.
  TResultatEnvoiMailServeur(std::int32_t ANbSucces, std::int32_t ANbEchec, TypeDestinatairesEnEchec ADestinataires);

  std::int32_t NbSucces() const { return FNbSucces; }
  std::int32_t NbEchec() const { return FNbEchec; }
  // The reference points into this object and must not be kept after it is released.
  const TypeDestinatairesEnEchec& DestinatairesEnEchec() const { return FDestinatairesEnEchec; }

  // IResultat
  std::string GetMessage() override;
  // One failure is enough: 9 successes and 1 failure make an error, while an empty batch (0 and 0)
  // does not.
  bool EstErreur() override { return FNbEchec != 0; }

  // This and Deserialiser form a pair: a field added to the class has to be handled in both, or it
  // is lost or misread at the other end.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  // The zeros matter for an instance built without values: until Deserialiser fills it, it reads
  // as an empty batch and not as an error.
  std::int32_t FNbSucces = 0;
  std::int32_t FNbEchec = 0;
  // Addresses compare byte by byte, so two spellings that differ in case are two entries. The same
  // address failing twice is one entry, so the set can be smaller than FNbEchec.
  TypeDestinatairesEnEchec FDestinatairesEnEchec;
};

// One GetMessage and one EstErreur serve both the result side and the event side, so a change to
// either shows in both uses.
class TResultatEnvoiCourrier : public TResultat,
                               public virtual IResultatEnvoiCourrierServeur,
                               public virtual IEvenementJournal,
                               public virtual IEvenementEnvoiCourrier
{
  KV_CLASSE(TResultatEnvoiCourrier, TResultat)
  KV_INTERFACES(IResultatEnvoiCourrierServeur, IEvenementJournal, IFSSerialisableXml, IEvenementEnvoiCourrier)
  explicit TResultatEnvoiCourrier(TArgCompte AArg = {true}) : TResultat(AArg) {}
  // Four integers of the same type follow one another, user kind, user identifier, successes,
  // failures: the compiler does not notice a wrong order.
  TResultatEnvoiCourrier(std::int32_t AGenreUtilisateur, std::int32_t AIdentUtilisateur, std::int32_t ANbSucces,
                         std::int32_t ANbEchec, TypeDestinatairesEnEchec ADestinataires);

  std::int32_t GenreUtilisateur() const { return FGenreUtilisateur; }
  std::int32_t IdentUtilisateur() const { return FIdentUtilisateur; }
  std::int32_t NbSucces() const { return FNbSucces; }
  std::int32_t NbEchec() const { return FNbEchec; }
  const TypeDestinatairesEnEchec& DestinatairesEnEchec() const { return FDestinatairesEnEchec; }

  // Writes the event into AElement: the user as attributes, then "NbSucces", "NbEchec",
  // "Destinataires" (each recipient enciphered as a login value) and "Erreurs".
  void EcrireXML(IDOMElement AElement);
  // Reads it back; a missing or non-numeric counter raises EConvertError.
  void LireXML(IDOMElement AElement);

  // IResultat, IEvenementEnvoiCourrier
  std::string GetMessage() override;
  // Same rule as for the batch: a partly successful sending is an error too.
  bool EstErreur() override { return FNbEchec != 0; }
  std::string GetResume() override;
  // IResultatEnvoiCourrierServeur
  std::string GetRapportHTML() override;
  // IEvenementJournal: the result and its errors, one per line under "Détail :".
  std::string GetTexte() override;
  // Goes through the virtual GetTexte, so a derived class that changes the text changes this one
  // as well.
  std::string GetTexteJournal() { return GetTexte(); }
  // IFSSerialisableXml
  void SerialiserDansXml(IDOMElement ANoeud) override;
  void DeserialiserDepuisXml(IDOMElement ANoeud) override;

  // The formatter form exists beside the XML form: a new field has to be added to both if it must
  // survive both paths.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  // The user is known by this pair, kind and identifier together; both stay 0 until set by the
  // constructor or by reading back.
  std::int32_t FGenreUtilisateur = 0;
  std::int32_t FIdentUtilisateur = 0;
  std::int32_t FNbSucces = 0;
  std::int32_t FNbEchec = 0;
  TypeDestinatairesEnEchec FDestinatairesEnEchec;
};
