program UsesFaulty;

uses Faulty;

begin
  Fail;
end.
