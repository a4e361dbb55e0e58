<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="fr_FR">
<context>
    <name>CCourbesWidget</name>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Courbes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Courbes tracées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer la courbe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer l&apos;image...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer les courbes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CEtatSysTableModel</name>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Objet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nature</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CEtatSysTreeModel</name>
    <message>
        <source>Nom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domaine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valeur précédente</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CIHMTlv0Debug</name>
    <message>
        <source>Sequences (*.fds);;Tous (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Séquence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Branche N°%1 durée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier de séquences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisissez la durée de la transition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(inférieure à %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attention</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Il n&apos;est pas possible de désactiver une transition.
Choisissez la transition à activer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valeur incorrecte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eps 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eps 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eps 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temps mission</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Etat du planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pile des états</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Etat système</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outil d&apos;évaluation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Règles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Règles utilisées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Variables modifiées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Séquences mémorisées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier des séquences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choix des groupes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialisation des constantes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tours au maximum dans les règles d&apos;interaction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tours au maximum dans les règles à temps fixe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niveau de restitution des messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Objet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caract.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir Talven0 ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lancer simulation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrêter simulation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A propos...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Charger séquences...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauver séquences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauver sous séquences...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher vers le haut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher vers le bas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arbre/Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionner tout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Désélectionner tout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simuler séquence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer séquence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérifier séquences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter séquence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bascule d&apos;un affichage arborescent à un affichage matriciel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichiers récents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécute la règle courante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acance jusqu&apos;au point d&apos;arrêt suivant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-&gt; étape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avance jusqu&apos;à l&apos;étape suivante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-&gt; état</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avance jusqu&apos;à l&apos;état suivant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>état &lt;-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recule jusqu&apos;à l&apos;état précédent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retour 1er état</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redémarrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editer
l&apos;expression ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toutes les constantes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les constantes surchargées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les constantes non initialisées ou surchargées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interdire les événements simultanés (mode Altarica)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Optimiser l&apos;ordre des règles d&apos;interaction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérifier l&apos;indépendance des règles d&apos;occurrence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saisir les dates d&apos;occurrence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher les probabilités des transitions instantanées du planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne pas développer les transitions instantanées de probabilité 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recharger automatiquement le fichier Talven0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreurs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editer...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Variables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outil de recherche</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Etape/Objet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Règle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choix utilisé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Variable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valeur précédente</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options de calcul</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter
point d&apos;arrêt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer
point d&apos;arrêt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Propriété</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Etes-vous sûr de vouloir quitter le simulateur ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichiers Talven (*.tv);;Tous les fichiers (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A propos de Tlv0Debug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tlv0Debug
Version %1
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez une constante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le fichier Talven0 a été modifié. Souhaitez-vous le recharger ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expression incorrecte
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>###Expression incorrecte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter la séquence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Courbes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tracer la courbe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter la séquence...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Règle d&apos;interaction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Règle d&apos;occurrence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surveillance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Points d&apos;arrêt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Point d&apos;arrêt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrêts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expression booléenne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Condition d&apos;arrêt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrêter quand vrai</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer/Désactiver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tout supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sans effet dans cette simulation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez deux états de la pile.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Différences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comparaison des états %1 et %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attribut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Etat %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les deux états ont les mêmes valeurs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 attribut(s) de valeurs différentes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nombre d&apos;états atteint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>l&apos;événement suivant dépasse la date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>la condition est vraie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>état absorbant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aucune transition par défaut, désignez celle qui se déclenche</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>point d&apos;arrêt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>variable surveillée modifiée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>arrêt conditionnel vrai</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>interrompue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>échec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécution arrêtée (%1 états) : %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nombre d&apos;états à exécuter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécuter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécute ce nombre d&apos;états avec les choix par défaut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>date ou expression booléenne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jusqu&apos;à</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécuter jusqu&apos;à</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécute jusqu&apos;à la date, ou jusqu&apos;à ce que l&apos;expression soit vraie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interrompt l&apos;exécution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revenir à cet état</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comparer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disposition par défaut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécution...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exécution... (%1 états)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSaisieExprDlg</name>
    <message>
        <source>Constante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paramètre de loi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Effet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attribut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inconnu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Booléen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Objet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enuméré</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aide à la saisie d&apos;expressions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caractéristiques du modèle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domaine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expression :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CVisuMsgDlg</name>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
