<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>CCourbesWidget</name>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Courbes</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>Courbes tracées</source>
        <translation>Curves drawn</translation>
    </message>
    <message>
        <source>Supprimer la courbe</source>
        <translation>Remove the curve</translation>
    </message>
    <message>
        <source>Enregistrer l&apos;image...</source>
        <translation>Save the picture...</translation>
    </message>
    <message>
        <source>Enregistrer les courbes</source>
        <translation>Save the curves</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>CEtatSysTableModel</name>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Objet</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Nature</source>
        <translation>Kind</translation>
    </message>
</context>
<context>
    <name>CEtatSysTreeModel</name>
    <message>
        <source>Nom</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Domaine</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Valeur précédente</source>
        <translation>Previous value</translation>
    </message>
</context>
<context>
    <name>CIHMTlv0Debug</name>
    <message>
        <source>Sequences (*.fds);;Tous (*.*)</source>
        <translation>Sequences (*.fds);;All (*.*)</translation>
    </message>
    <message>
        <source>Séquence</source>
        <translation>Sequence</translation>
    </message>
    <message>
        <source>Branche N°%1 durée</source>
        <translation>Branch No. %1 duration</translation>
    </message>
    <message>
        <source>Transition</source>
        <translation>Transition</translation>
    </message>
    <message>
        <source>Fichier de séquences</source>
        <translation>Sequence file</translation>
    </message>
    <message>
        <source>Choisissez la durée de la transition</source>
        <translation>Choose the duration of the transition</translation>
    </message>
    <message>
        <source>(inférieure à %1)</source>
        <translation>(less than %1)</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Il n&apos;est pas possible de désactiver une transition.
Choisissez la transition à activer.</source>
        <translation>A transition cannot be deactivated.
Choose the transition to activate.</translation>
    </message>
    <message>
        <source>Valeur incorrecte</source>
        <translation>Incorrect value</translation>
    </message>
    <message>
        <source>Eps 1</source>
        <translation>Eps 1</translation>
    </message>
    <message>
        <source>Eps 2</source>
        <translation>Eps 2</translation>
    </message>
    <message>
        <source>Eps 3</source>
        <translation>Eps 3</translation>
    </message>
    <message>
        <source>Temps mission</source>
        <translation>Mission time</translation>
    </message>
    <message>
        <source>Etat du planning</source>
        <translation>Planning state</translation>
    </message>
    <message>
        <source>Pile des états</source>
        <translation>Stack of states</translation>
    </message>
    <message>
        <source>Etat système</source>
        <translation>System state</translation>
    </message>
    <message>
        <source>Outil d&apos;évaluation</source>
        <translation>Evaluation tool</translation>
    </message>
    <message>
        <source>Règles</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>Règles utilisées</source>
        <translation>Rules used</translation>
    </message>
    <message>
        <source>Variables modifiées</source>
        <translation>Modified variables</translation>
    </message>
    <message>
        <source>Séquences mémorisées</source>
        <translation>Stored sequences</translation>
    </message>
    <message>
        <source>Fichier des séquences</source>
        <translation>Sequence file</translation>
    </message>
    <message>
        <source>Choix des groupes</source>
        <translation>Choice of groups</translation>
    </message>
    <message>
        <source>Initialisation des constantes</source>
        <translation>Initialisation of constants</translation>
    </message>
    <message>
        <source>Afficher</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>tours au maximum dans les règles d&apos;interaction</source>
        <translation>rounds at most in the interaction rules</translation>
    </message>
    <message>
        <source>tours au maximum dans les règles à temps fixe</source>
        <translation>rounds at most in the fixed-time rules</translation>
    </message>
    <message>
        <source>Niveau de restitution des messages</source>
        <translation>Level of the messages shown</translation>
    </message>
    <message>
        <source>Objet</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Caract.</source>
        <translation>Charact.</translation>
    </message>
    <message>
        <source>Expression</source>
        <translation>Expression</translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Ouvrir Talven0 ...</source>
        <translation>Open Talven0 ...</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Lancer simulation</source>
        <translation>Start simulation</translation>
    </message>
    <message>
        <source>Arrêter simulation</source>
        <translation>Stop simulation</translation>
    </message>
    <message>
        <source>A propos...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Charger séquences...</source>
        <translation>Load sequences...</translation>
    </message>
    <message>
        <source>Sauver séquences</source>
        <translation>Save sequences</translation>
    </message>
    <message>
        <source>Sauver sous séquences...</source>
        <translation>Save sequences as...</translation>
    </message>
    <message>
        <source>Rechercher vers le haut</source>
        <translation>Search upwards</translation>
    </message>
    <message>
        <source>Rechercher vers le bas</source>
        <translation>Search downwards</translation>
    </message>
    <message>
        <source>Arbre/Table</source>
        <translation>Tree/Table</translation>
    </message>
    <message>
        <source>Sélectionner tout</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Désélectionner tout</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>Simuler séquence</source>
        <translation>Simulate sequence</translation>
    </message>
    <message>
        <source>Supprimer séquence</source>
        <translation>Delete sequence</translation>
    </message>
    <message>
        <source>Vérifier séquences</source>
        <translation>Verify sequences</translation>
    </message>
    <message>
        <source>Ajouter séquence</source>
        <translation>Add sequence</translation>
    </message>
    <message>
        <source>Bascule d&apos;un affichage arborescent à un affichage matriciel</source>
        <translation>Switches between a tree view and a table view</translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Fichiers récents</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Exécute la règle courante</source>
        <translation>Runs the current rule</translation>
    </message>
    <message>
        <source>Acance jusqu&apos;au point d&apos;arrêt suivant</source>
        <translation>Advances to the next breakpoint</translation>
    </message>
    <message>
        <source>-&gt; étape</source>
        <translation>-&gt; step</translation>
    </message>
    <message>
        <source>Avance jusqu&apos;à l&apos;étape suivante</source>
        <translation>Advances to the next step</translation>
    </message>
    <message>
        <source>-&gt; état</source>
        <translation>-&gt; state</translation>
    </message>
    <message>
        <source>Avance jusqu&apos;à l&apos;état suivant</source>
        <translation>Advances to the next state</translation>
    </message>
    <message>
        <source>état &lt;-</source>
        <translation>state &lt;-</translation>
    </message>
    <message>
        <source>Recule jusqu&apos;à l&apos;état précédent</source>
        <translation>Goes back to the previous state</translation>
    </message>
    <message>
        <source>Retour 1er état</source>
        <translation>Back to 1st state</translation>
    </message>
    <message>
        <source>Redémarrer</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Editer
l&apos;expression ...</source>
        <translation>Edit
the expression ...</translation>
    </message>
    <message>
        <source>Toutes les constantes</source>
        <translation>All the constants</translation>
    </message>
    <message>
        <source>Les constantes surchargées</source>
        <translation>The overridden constants</translation>
    </message>
    <message>
        <source>Les constantes non initialisées ou surchargées</source>
        <translation>The uninitialised or overridden constants</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Interdire les événements simultanés (mode Altarica)</source>
        <translation>Forbid simultaneous events (Altarica mode)</translation>
    </message>
    <message>
        <source>Optimiser l&apos;ordre des règles d&apos;interaction</source>
        <translation>Optimise the order of the interaction rules</translation>
    </message>
    <message>
        <source>Vérifier l&apos;indépendance des règles d&apos;occurrence</source>
        <translation>Check the independence of the occurrence rules</translation>
    </message>
    <message>
        <source>Saisir les dates d&apos;occurrence</source>
        <translation>Enter the occurrence dates</translation>
    </message>
    <message>
        <source>Afficher les probabilités des transitions instantanées du planning</source>
        <translation>Show the probabilities of the planning&apos;s instantaneous transitions</translation>
    </message>
    <message>
        <source>Ne pas développer les transitions instantanées de probabilité 1</source>
        <translation>Do not expand the instantaneous transitions of probability 1</translation>
    </message>
    <message>
        <source>Recharger automatiquement le fichier Talven0</source>
        <translation>Reload the Talven0 file automatically</translation>
    </message>
    <message>
        <source>Erreurs</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>Informations</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>Ajouter</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Editer...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Variables</source>
        <translation>Variables</translation>
    </message>
    <message>
        <source>Outil de recherche</source>
        <translation>Search tool</translation>
    </message>
    <message>
        <source>Etape/Objet</source>
        <translation>Step/Object</translation>
    </message>
    <message>
        <source>Règle</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>Choix utilisé</source>
        <translation>Choice used</translation>
    </message>
    <message>
        <source>Variable</source>
        <translation>Variable</translation>
    </message>
    <message>
        <source>Valeur précédente</source>
        <translation>Previous value</translation>
    </message>
    <message>
        <source>Options de calcul</source>
        <translation>Calculation options</translation>
    </message>
    <message>
        <source>Ajouter
point d&apos;arrêt</source>
        <translation>Add
breakpoint</translation>
    </message>
    <message>
        <source>Supprimer
point d&apos;arrêt</source>
        <translation>Delete
breakpoint</translation>
    </message>
    <message>
        <source>Propriété</source>
        <translation>Property</translation>
    </message>
    <message>
        <source>Etes-vous sûr de vouloir quitter le simulateur ?</source>
        <translation>Are you sure you want to quit the simulator?</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Fichiers Talven (*.tv);;Tous les fichiers (*.*)</source>
        <translation>Talven files (*.tv);;All files (*.*)</translation>
    </message>
    <message>
        <source>A propos de Tlv0Debug</source>
        <translation>About Tlv0Debug</translation>
    </message>
    <message>
        <source>Tlv0Debug
Version %1
%2</source>
        <translation>Tlv0Debug
Version %1
%2</translation>
    </message>
    <message>
        <source>Sélectionnez une constante</source>
        <translation>Select a constant</translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Le fichier Talven0 a été modifié. Souhaitez-vous le recharger ?</source>
        <translation>The Talven0 file has been modified. Do you want to reload it?</translation>
    </message>
    <message>
        <source>Expression incorrecte
</source>
        <translation>Incorrect expression
</translation>
    </message>
    <message>
        <source>###Expression incorrecte</source>
        <translation>###Incorrect expression</translation>
    </message>
    <message>
        <source>Exporter la séquence</source>
        <translation>Export the sequence</translation>
    </message>
    <message>
        <source>Courbes</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>Tracer la courbe</source>
        <translation>Plot the curve</translation>
    </message>
    <message>
        <source>Exporter la séquence...</source>
        <translation>Export the sequence...</translation>
    </message>
    <message>
        <source>Règle d&apos;interaction</source>
        <translation>Interaction rule</translation>
    </message>
    <message>
        <source>Règle d&apos;occurrence</source>
        <translation>Occurrence rule</translation>
    </message>
    <message>
        <source>Surveillance</source>
        <translation>Watch</translation>
    </message>
    <message>
        <source>Points d&apos;arrêt</source>
        <translation>Breakpoints</translation>
    </message>
    <message>
        <source>Point d&apos;arrêt</source>
        <translation>Breakpoint</translation>
    </message>
    <message>
        <source>Actif</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Arrêts</source>
        <translation>Stops</translation>
    </message>
    <message>
        <source>expression booléenne</source>
        <translation>boolean expression</translation>
    </message>
    <message>
        <source>Condition d&apos;arrêt</source>
        <translation>Stop condition</translation>
    </message>
    <message>
        <source>Arrêter quand vrai</source>
        <translation>Stop when true</translation>
    </message>
    <message>
        <source>Activer/Désactiver</source>
        <translation>Enable/Disable</translation>
    </message>
    <message>
        <source>Tout supprimer</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>Sans effet dans cette simulation</source>
        <translation>Without effect in this simulation</translation>
    </message>
    <message>
        <source>Sélectionnez deux états de la pile.</source>
        <translation>Select two states of the stack.</translation>
    </message>
    <message>
        <source>Différences</source>
        <translation>Differences</translation>
    </message>
    <message>
        <source>Comparaison des états %1 et %2</source>
        <translation>Comparison of states %1 and %2</translation>
    </message>
    <message>
        <source>Attribut</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>Etat %1</source>
        <translation>State %1</translation>
    </message>
    <message>
        <source>Les deux états ont les mêmes valeurs.</source>
        <translation>Both states have the same values.</translation>
    </message>
    <message>
        <source>%1 attribut(s) de valeurs différentes</source>
        <translation>%1 attribute(s) with different values</translation>
    </message>
    <message>
        <source>nombre d&apos;états atteint</source>
        <translation>number of states reached</translation>
    </message>
    <message>
        <source>l&apos;événement suivant dépasse la date</source>
        <translation>the next event comes after the date</translation>
    </message>
    <message>
        <source>la condition est vraie</source>
        <translation>the condition is true</translation>
    </message>
    <message>
        <source>état absorbant</source>
        <translation>absorbing state</translation>
    </message>
    <message>
        <source>aucune transition par défaut, désignez celle qui se déclenche</source>
        <translation>no default transition, choose the one that fires</translation>
    </message>
    <message>
        <source>point d&apos;arrêt</source>
        <translation>breakpoint</translation>
    </message>
    <message>
        <source>variable surveillée modifiée</source>
        <translation>watched variable changed</translation>
    </message>
    <message>
        <source>arrêt conditionnel vrai</source>
        <translation>conditional break true</translation>
    </message>
    <message>
        <source>interrompue</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>échec</source>
        <translation>failure</translation>
    </message>
    <message>
        <source>Exécution arrêtée (%1 états) : %2</source>
        <translation>Run stopped (%1 states): %2</translation>
    </message>
    <message>
        <source>Nombre d&apos;états à exécuter</source>
        <translation>Number of states to run</translation>
    </message>
    <message>
        <source>Exécuter</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Exécute ce nombre d&apos;états avec les choix par défaut</source>
        <translation>Runs this number of states with the default choices</translation>
    </message>
    <message>
        <source>date ou expression booléenne</source>
        <translation>date or boolean expression</translation>
    </message>
    <message>
        <source>Jusqu&apos;à</source>
        <translation>Until</translation>
    </message>
    <message>
        <source>Exécuter jusqu&apos;à</source>
        <translation>Run until</translation>
    </message>
    <message>
        <source>Exécute jusqu&apos;à la date, ou jusqu&apos;à ce que l&apos;expression soit vraie</source>
        <translation>Runs until the date, or until the expression is true</translation>
    </message>
    <message>
        <source>Interrompt l&apos;exécution</source>
        <translation>Interrupts the run</translation>
    </message>
    <message>
        <source>Revenir à cet état</source>
        <translation>Go back to this state</translation>
    </message>
    <message>
        <source>Comparer</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Disposition par défaut</source>
        <translation>Default layout</translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Exécution...</source>
        <translation>Running...</translation>
    </message>
    <message>
        <source>Exécution... (%1 états)</source>
        <translation>Running... (%1 states)</translation>
    </message>
</context>
<context>
    <name>CSaisieExprDlg</name>
    <message>
        <source>Constante</source>
        <translation>Constant</translation>
    </message>
    <message>
        <source>Paramètre de loi</source>
        <translation>Law parameter</translation>
    </message>
    <message>
        <source>Effet</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>Attribut</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>Panne</source>
        <translation>Failure</translation>
    </message>
    <message>
        <source>Inconnu</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Booléen</source>
        <translation>Boolean</translation>
    </message>
    <message>
        <source>Entier</source>
        <translation>Integer</translation>
    </message>
    <message>
        <source>Réel</source>
        <translation>Real</translation>
    </message>
    <message>
        <source>Objet</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Enuméré</source>
        <translation>Enumerated</translation>
    </message>
    <message>
        <source>Aide à la saisie d&apos;expressions</source>
        <translation>Expression entry help</translation>
    </message>
    <message>
        <source>Caractéristiques du modèle</source>
        <translation>Model&apos;s characteristics</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Domaine</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>Expression :</source>
        <translation>Expression:</translation>
    </message>
</context>
<context>
    <name>CVisuMsgDlg</name>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
</context>
</TS>
