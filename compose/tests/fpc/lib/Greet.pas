unit Greet;

interface

function Greeting(const Name: string): string;

implementation

{$I greet_text.inc}

function Greeting(const Name: string): string;
begin
  Result := GreetPrefix + Name;
end;

end.
